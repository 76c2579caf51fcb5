// Board 175's camera power supply, on one camera PMU: Z7v's family without the tele camera and
// the bias DAC. The super-wide camera's first analogue supply (entry 27) exists only on the
// boards before EVT.
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/Q8/board_power_steps.h"
#include "q6isp/common/misc/Q8/board_power_supplies.h"
#include "q6isp/common/misc/Q8/board_power_tables.h"
#include "q6isp/common/misc/Q8/board_tables.h"
#include "q6isp/common/misc/Q8/pemberk_gpio_drivers.h"
#include "q6isp/common/misc/Q8/z7v_w905_device_power.h"
#include "q6isp/common/misc/SysUtil.h"
#include "vrn/core/CLogger.h"

namespace {

using namespace board_power;

// Sets voltages, clock drives and switches in a fixed order at start, answers rail lookups from
// constant descriptor lists, and runs device power through the shared DevicePower step before the
// base class sees the request. The before-EVT question is asked of the current board identity both
// at start and in the super-wide lookup, so the voltage set-up and the descriptor list follow the
// same test. The focus-motor entry is one constant shared by the device table, both lens outputs
// and the expander conversion.
constexpr char kInit[] = "CmdInit";
constexpr int kFocusMotorSupply = 32;
constexpr int kPhotometerSupply = 23;
constexpr int kIrcamAvdd = 22;

bool SWideBeforeEvt() {
  return board_tables::IsW905SWideBeforeEvt(board_tables::sBoardIdentity::Current());
}

// The rows with channel -1 and empty texts stand where Z7v's table has its channel 1 rows, since
// this board has no such camera. The mask bits of the other rows equal Z7v's, while the entry
// numbers are this board's own; keep both facts in mind when copying a row between the two.
constexpr sDevicePowerBoard kW905Devices = {
    .sensorFirst = {{2, "%s: TS: %f Enable FCAM CAM2_SHUTDOWN=%x\n",
                     "%s: TS: %f Disable FCAM CAM2_SHUTDOWN=%x\n", 8, 0x4},
                    {3, "%s: TS: %f Enable CEVARN_SHUTDOWN=%x\n",
                     "%s: TS: %f Disable CEVARN_SHUTDOWN=%x\n", 9, 0x8}},
    .sensorThen = {{0, "%s: TS: %f Enable WIDE_SHUTDOWN=%x\n",
                    "%s: TS: %f Disable WIDE_SHUTDOWN=%x\n", 13, 0x1},
                   {4, "%s: TS: %f Enable SWIDE_SHUTDOWN=%x\n",
                    "%s: TS: %f Disable SWIDE_SHUTDOWN=%x\n", 14, 0x80},
                   {-1, "", "", 0, 0}},
    .focus = {{0, "%s: TS: %f Enable WIDE_AF_SHUTDOWN=%x\n",
               "%s: TS: %f Disable WIDE_AF_SHUTDOWN=%x\n", kFocusMotorSupply, 0x400},
              {-1, "", "", 0, 0}},
    .thirdRailChannels = {0, 4, -1},
    .photometerSupply = kPhotometerSupply,
};

}  // namespace

CPowerSupplyW905::CPowerSupplyW905(const char* name, CObject* parent)
    : CPowerSupplyPemberk(name, parent) {}

void CPowerSupplyW905::CmdInit(bool turnOn) {
  KTraceMarker(KTRACE_EVENT_PEMBERK_INIT_START);
  CLogger::Log("%s: TS: %f \n", kInit, Seconds());
  if (SWideBeforeEvt()) VoltageSet(*this, kInit, 27, 2925);
  VoltageSet(*this, kInit, 25, 2925);
  // Entries 26 and 28 get 1950 only when the PMU reports a low trim; otherwise this start-up
  // leaves their voltage as it was. They are the same entries that the analogue trim output
  // adjusts.
  if (IsLowOtpTrim(CGPIODriverPemberkPMU::Instance())) {
    VoltageSet(*this, kInit, 26, 1950);
    VoltageSet(*this, kInit, 28, 1950);
  }
  Switch({31}, true);
  for (const int gpio : {4, 5}) ClockConfigure(*this, kInit, gpio, false, 8);
  for (const int gpio : {6, 7}) ClockConfigure(*this, kInit, gpio, true, 8);
  AttributeSet(*this, kInit, 20, 2);
  const board_tables::sBoardIdentity id = board_tables::sBoardIdentity::Current();
  // Cards 0 and 8 count as early at any revision, card -1 only at revision 1. So card 8 switches
  // entry 7 on below, while card 9, or card -1 at revision 2, switches entry 33.
  const bool earlyBoard = id.card == 0 || id.card == 8 || (id.card == -1 && id.revision == 1);
  Switch({earlyBoard ? 7 : 33}, true);
  Switch({10, 16, 18, 19, 21, 24, 23}, true);
  ISP_delay(0, 1);
  // This supply is kept out of the list above so that it comes on after the delay; moving it into
  // that list would lose the gap.
  Switch({kIrcamAvdd}, true);
  // Powers channel 3 only on request, and only once all the supplies above are on.
  if (turnOn) (void)CmdTurnOnPower(3, kPowerRailAll);
  KTraceMarker(KTRACE_EVENT_PEMBERK_INIT_DONE);
}

// Sends the script alone. Unlike Z7v's version it does not run CmdInit first, so a caller must not
// count on that having happened.
uint32_t CPowerSupplyW905::CmdTurnOnAllRail() {
  CLogger::Log("%s: TS: %f \n", "TurnOnAllRail", Seconds());
  sendScript(kScriptW905.size(), kScriptW905.data());
  return 0;
}

uint32_t CPowerSupplyW905::ConvertPowerRailBitfields(unsigned long channel, ePowerRail rail) {
  return RailRequest(kRailBitsW905, channel, rail, true);
}

// DevicePower takes the whole request because it needs the channel. The base call then gets the
// rail bits alone, and its result is the one returned.
uint32_t CPowerSupplyW905::CmdTurnOnDevicePower(uint32_t request) {
  DevicePower(*this, kW905Devices, registeredDevices, request, true, cameraPowerBitEnable);
  return CPowerSupplyPemberk::CmdTurnOnDevicePower(request & power_request::kRailBits);
}

// Keeps the order of the turn-on path: DevicePower goes first here too, and the base call follows.
uint32_t CPowerSupplyW905::CmdTurnOffDevicePower(uint32_t request) {
  DevicePower(*this, kW905Devices, registeredDevices, request, false, cameraPowerBitEnable);
  return CPowerSupplyPemberk::CmdTurnOffDevicePower(request & power_request::kRailBits);
}

int CPowerSupplyW905::GetPowerRail(unsigned long channel, ePowerRail rail, void** descriptor) {
  const sPowerRailDescr* list = nullptr;
  if (rail == kPowerRailSensor || rail == kPowerRailSensorAlt) {
    switch (channel) {
      case 0:
        list = kW905Wide;
        break;
      case 2:
        list = kW905FCAM;
        break;
      case 3:
        list = kW905Cevarn;
        break;
      case 4:
        // Only this camera's list depends on the board stage, so the choice is made at each
        // lookup.
        list = SWideBeforeEvt() ? kW905SWideBeforeEvt : kW905SWide;
        break;
      default:
        break;
    }
  } else if (rail == kPowerRailFocus && channel == 0) {
    // Focus exists on channel 0 alone; for another channel the list stays null and RailFound gets
    // nothing to hand out.
    list = kW905WideAF;
  } else if (rail == kPowerRailPhotometer) {
    // The channel is not looked at here: the photometer has one list, returned for whichever
    // channel is asked.
    list = kW905Quillon;
  }
  return RailFound(list, descriptor);
}

void CPowerSupplyW905::EnablePowerRail(bool on, unsigned long channel, uint32_t bits) {
  EnableRails(*this, on, channel, bits, kPhotometerSupply);
}

int CPowerSupplyW905::MiscOutputSet(ePowerOutputSrc source, float value, int mode,
                                    unsigned long channel) {
  switch (source) {
    case kPowerOutputLensMillivolts:
      return FocusSupplySet(*this, kFocusMotorSupply, value, false);
    case kPowerOutputLensBoost:
      return FocusSupplySet(*this, kFocusMotorSupply, mode != 0 ? 2900.0f : 2400.0f, true);
    case kPowerOutputAnalogTrim:
      // Each row starts with the channel it serves: channel 0 trims entry 28 and channel 4 entry
      // 26.
      return AnalogTrimSet(*this, channel, mode, {{0, 28, 2400}, {4, 26, 2550}});
    default:
      CLogger::Log("%s %s: %x not supported\n", NameGet(), "MiscOutputSet",
                   static_cast<unsigned>(source));
      return 0;
  }
}

// The source picks the chip and the index is passed on to it. An unknown source is logged and
// gives 0xFFFF, as it does on the other boards.
uint16_t CPowerSupplyW905::ManualConversionRead(uint16_t index, uint16_t source) {
  switch (source) {
    case kConversionExpander:
      return ConversionThrough(kFocusMotorSupply, index);
    case 0:
      return ConversionThrough(CGPIODriverPemberkPMU::Instance(), index);
    default:
      CLogger::Log("%s %s: index 0x%x/regOffset 0x%x not supported\n", NameGet(),
                   "ManualConversionRead", unsigned{index}, unsigned{source});
      return 0xFFFF;
  }
}
