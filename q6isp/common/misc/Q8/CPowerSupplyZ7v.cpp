// Boards 172 and 173's camera power supply, on one or two camera PMUs: the PMU voltages and clock
// drives at start, the power-up scripts, device power by rail with the shutdown levels it prints,
// and the extra outputs: focus-motor supply, analogue-supply trims and the bias DAC "VSPAD" of
// the time-of-flight sensor, on I2C bus 10 in the two-PMU configurations.
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/Q8/board_power_steps.h"
#include "q6isp/common/misc/Q8/board_power_supplies.h"
#include "q6isp/common/misc/Q8/board_power_tables.h"
#include "q6isp/common/misc/Q8/board_tables.h"
#include "q6isp/common/misc/Q8/pemberk_gpio_drivers.h"
#include "q6isp/common/misc/Q8/z7v_w905_device_power.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/ADC-DAC/CCD3710.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

using namespace board_power;

// Prepares the supplies for one of two hardware layouts, chosen by TwoPmu from the current board
// identity, and then answers rail, device-power and output requests. CmdInit sets voltages and
// drives before it switches entries on, and in the two-PMU layout it also makes the bias converter
// that MiscOutputSet later writes to. CmdTurnOnAllRail runs CmdInit again before sending its
// script, so each step of CmdInit has to bear being repeated. Device power goes through the shared
// DevicePower step with this board's table and then to the base class.
constexpr char kInit[] = "CmdInit";
constexpr int kFocusMotorSupply = 57;
constexpr int kPhotometerSupply = 30;
constexpr uint32_t kVspadBus = 10;

// Asked afresh at each call. CmdInit and CmdTurnOnAllRail both rely on it, so the start-up branch
// and the script match as long as the identity does not change between them.
bool TwoPmu() { return board_tables::IsZ7vTwoPmu(board_tables::sBoardIdentity::Current()); }

/// Z7v's device-power rows: what each channel's rails are called in the log, and the mask bits.
constexpr sDevicePowerBoard kZ7vDevices = {
    .sensorFirst = {{2, "%s: TS: %f Enable FCAM CAM2_SHUTDOWN=%x\n",
                     "%s: TS: %f Disable FCAM CAM2_SHUTDOWN=%x\n", 15, 0x4},
                    {3, "%s: TS: %f Enable CEVARN_SHUTDOWN=%x\n",
                     "%s: TS: %f Disable CEVARN_SHUTDOWN=%x\n", 16, 0x8}},
    .sensorThen = {{0, "%s: TS: %f Enable WIDE_SHUTDOWN=%x\n",
                    "%s: TS: %f Disable WIDE_SHUTDOWN=%x\n", 20, 0x1},
                   {4, "%s: TS: %f Enable SWIDE_SHUTDOWN=%x\n",
                    "%s: TS: %f Disable SWIDE_SHUTDOWN=%x\n", 21, 0x80},
                   {1, "%s: TS: %f Enable TELE_SHUTDOWN=%x\n",
                    "%s: TS: %f Disable TELE_SHUTDOWN=%x\n", 42, 0x2}},
    .focus = {{0, "%s: TS: %f Enable WIDE_AF_SHUTDOWN=%x\n",
               "%s: TS: %f Disable WIDE_AF_SHUTDOWN=%x\n", kFocusMotorSupply, 0x400},
              {1, "%s: TS: %f Enable TELE_AF_SHUTDOWN=%x\n",
               "%s: TS: %f Disable TELE_AF_SHUTDOWN=%x\n", kFocusMotorSupply, 0x800}},
    .thirdRailChannels = {0, 1, 4},
    .photometerSupply = kPhotometerSupply,
};

}  // namespace

CPowerSupplyZ7v::CPowerSupplyZ7v(const char* name, CObject* parent)
    : CPowerSupplyPemberk(name, parent) {}

// The converter is made only in the two-PMU branch of CmdInit. Deleting a null pointer does
// nothing, so no test is needed for the other layout.
CPowerSupplyZ7v::~CPowerSupplyZ7v() { delete pVSPAD; }

void CPowerSupplyZ7v::CmdInit(bool turnOn) {
  KTraceMarker(KTRACE_EVENT_PEMBERK_INIT_START);
  CLogger::Log("%s: TS: %f \n", kInit, Seconds());
  // These corrections depend on the first PMU's trim alone and apply to both layouts. Entry 30,
  // the photometer supply, gets its voltage here but is switched on only by the last list of this
  // method, so the voltage is in place first.
  if (IsLowOtpTrim(CGPIODriverPemberkPMU1::Instance())) {
    VoltageSet(*this, kInit, 30, 3000);
    VoltageSet(*this, kInit, 33, 1950);
    VoltageSet(*this, kInit, 35, 1950);
    VoltageSet(*this, kInit, 37, 1200);
  }
  VoltageSet(*this, kInit, 53, 1950);
  AttributeSet(*this, kInit, 27, 2);
  if (!TwoPmu()) {
    VoltageSet(*this, kInit, 49, 3300);
    // With one PMU, only card 9 gets the clock drive on entries 11, 12 and 39; the two-PMU branch
    // sets the same three on every card.
    if (board_tables::sBoardIdentity::Current().card == 9) {
      for (const int gpio : {11, 12, 39}) ClockConfigure(*this, kInit, gpio, false, 8);
    }
    for (const int gpio : {58, 59}) SlotConfigure(*this, kInit, gpio, 0);
  } else {
    // Only the first element names std::pair: it fixes the type of the list, and the bare pairs
    // after it convert to that type. Each pair is an entry and its millivolts, all set before the
    // switching below, so that no entry comes on at an older level.
    for (const auto& [gpio, mv] : {std::pair{32, 2925},
                                   {34, 2925},
                                   {36, 1200},
                                   {47, 3300},
                                   {48, 3000},
                                   {50, 3300},
                                   {51, 2925},
                                   {52, 2925},
                                   {55, 1200}}) {
      VoltageSet(*this, kInit, gpio, mv);
    }
    for (const int gpio : {11, 12, 39}) ClockConfigure(*this, kInit, gpio, false, 8);
    for (const int gpio : {13, 14}) ClockConfigure(*this, kInit, gpio, true, 8);
    SlotConfigure(*this, kInit, 38, 1);
    // Entries 9 and 10 are forced off first and then come on as the eighth and the last of the
    // next list. They therefore go from off to on in that sequence even when CmdInit runs a second
    // time with both already on.
    Switch({9, 10}, false);
    Switch({47, 56, 43, 46, 48, 50, 55, 9, 40, 10}, true);
    // Leaves time between switching the supplies on and the first writes to the bias converter.
    ISP_delay(0, 10);
    // Made once and kept, because CmdInit can run again. Without a configurator there is no bus to
    // give it, so the pointer stays null and the two output calls below only log.
    if (pVSPAD == nullptr && CSystemConfigurator::instance != nullptr) {
      pVSPAD = new CCD3710(NameAppend("VSPAD"), this,
                           CSystemConfigurator::instance->SMBInstanceGet(kVspadBus));
    }
    (void)MiscOutputSet(kPowerOutputSpadBias, -19'750.0f, 0, 0);
    (void)MiscOutputSet(kPowerOutputLaserCalibration, 7'300.0f, 0, 0);
  }
  // Common to both layouts, and placed after the branch so that the voltages and slots set there
  // are in force before these entries come on.
  Switch({29, 41, 17, 23, 25, 26, 28, 31, 38, 49, 30}, true);
  if (turnOn) (void)CmdTurnOnPower(3, kPowerRailAll);
  KTraceMarker(KTRACE_EVENT_PEMBERK_INIT_DONE);
}

uint32_t CPowerSupplyZ7v::CmdTurnOnAllRail() {
  CLogger::Log("%s: TS: %f \n", "TurnOnAllRail", Seconds());
  // Passing false keeps channel 3 unpowered during this start-up; the script for the layout
  // follows.
  CmdInit(false);
  const std::span<const sConfigScript> script = TwoPmu() ? kScriptZ7vTwoPmu : kScriptZ7vOnePmu;
  sendScript(script.size(), script.data());
  return 0;
}

uint32_t CPowerSupplyZ7v::ConvertPowerRailBitfields(unsigned long channel, ePowerRail rail) {
  return RailRequest(kRailBitsZ7v, channel, rail, true);
}

uint32_t CPowerSupplyZ7v::CmdTurnOnDevicePower(uint32_t request) {
  // The request goes in whole, since the rows are chosen by channel; the base call below gets only
  // the rail bits.
  DevicePower(*this, kZ7vDevices, registeredDevices, request, true, cameraPowerBitEnable);
  return CPowerSupplyPemberk::CmdTurnOnDevicePower(request & power_request::kRailBits);
}

uint32_t CPowerSupplyZ7v::CmdTurnOffDevicePower(uint32_t request) {
  DevicePower(*this, kZ7vDevices, registeredDevices, request, false, cameraPowerBitEnable);
  return CPowerSupplyPemberk::CmdTurnOffDevicePower(request & power_request::kRailBits);
}

int CPowerSupplyZ7v::GetPowerRail(unsigned long channel, ePowerRail rail, void** descriptor) {
  // Indexed by channel, so the order is fixed: 0 wide, 1 tele, 2 front, 3 Cevarn, 4 super-wide.
  static constexpr const sPowerRailDescr* kDevices[] = {kZ7vWide, kZ7vTele, kZ7vFCAM, kZ7vCevarn,
                                                        kZ7vSWide};
  const sPowerRailDescr* list = nullptr;
  // The bound has to match the length of kDevices. Channel 5 or above skips this branch and, for a
  // sensor rail, ends with a null list.
  if ((rail == kPowerRailSensor || rail == kPowerRailSensorAlt) && channel < 5) {
    list = kDevices[channel];
  } else if (rail == kPowerRailFocus && channel <= 1) {
    // The test above admits channels 0 and 1 only, so anything that is not 0 here is the tele
    // camera.
    list = channel == 0 ? kZ7vWideAF : kZ7vTeleAF;
  } else if (rail == kPowerRailPhotometer) {
    list = kZ7vQuillon;
  }
  return RailFound(list, descriptor);
}

void CPowerSupplyZ7v::EnablePowerRail(bool on, unsigned long channel, uint32_t bits) {
  EnableRails(*this, on, channel, bits, kPhotometerSupply);
}

int CPowerSupplyZ7v::MiscOutputSet(ePowerOutputSrc source, float value, int mode,
                                   unsigned long channel) {
  switch (source) {
    case kPowerOutputLensMillivolts:
      return FocusSupplySet(*this, kFocusMotorSupply, value, false);
    case kPowerOutputLensBoost:
      return FocusSupplySet(*this, kFocusMotorSupply, mode != 0 ? 2900.0f : 2400.0f, true);
    case kPowerOutputAnalogTrim:
      // Each row starts with its channel: 0 trims entry 35, 4 entry 33 and 1 entry 53. CmdInit
      // sets the first two to 1950 only on a low-trim PMU, but entry 53 at every start.
      return AnalogTrimSet(*this, channel, mode, {{0, 35, 2400}, {4, 33, 2550}, {1, 53, 2550}});
    case kPowerOutputLaserCalibration:
    case kPowerOutputSpadBias:
      // Both converter outputs share this path, and the source passed on tells them apart. The
      // answer is 0 whether the level was sent or the converter is missing, so callers cannot read
      // success from it.
      if (pVSPAD == nullptr) {
        CLogger::Log("%s: %s pVSPAD not initialized\n", NameGet(), "MiscOutputSet");
      } else {
        (void)pVSPAD->SetVoutLevel(source, value);
      }
      return 0;
    default:
      CLogger::Log("%s %s: %x not supported\n", NameGet(), "MiscOutputSet",
                   static_cast<unsigned>(source));
      return 0;
  }
}

// Sources 0 and 1 name the first and second PMU, and the expander is reached through the
// focus-motor entry. Other sources are logged and give 0xFFFF.
uint16_t CPowerSupplyZ7v::ManualConversionRead(uint16_t index, uint16_t source) {
  switch (source) {
    case kConversionExpander:
      return ConversionThrough(kFocusMotorSupply, index);
    case 0:
      return ConversionThrough(CGPIODriverPemberkPMU1::Instance(), index);
    case 1:
      return ConversionThrough(CGPIODriverPemberkPMU2::Instance(), index);
    default:
      CLogger::Log("%s %s: index 0x%x/regOffset 0x%x not supported\n", NameGet(),
                   "ManualConversionRead", unsigned{index}, unsigned{source});
      return 0xFFFF;
  }
}
