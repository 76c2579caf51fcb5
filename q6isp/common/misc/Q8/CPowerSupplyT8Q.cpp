// Board 174's camera power supply: no camera PMU; the wide camera's clock and shutdown lines and
// the front camera's are ISP pins, the wide camera's focus-motor supply is the expander's. Device
// power switches the registered devices alone: no prints, waits, powered mask or base call.
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/Q8/board_power_steps.h"
#include "q6isp/common/misc/Q8/board_power_supplies.h"
#include "q6isp/common/misc/Q8/board_power_tables.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/environment.h"

namespace {

using namespace board_power;

// Turns a packed request, with the channel above the rail bits, into calls on the device
// registered for that channel and rail. In a diagnostics image a rail without a device goes
// through EnablePowerRail instead, which looks its descriptor up with GetPowerRail and passes it
// to ForceTurnOnPowerRail. The on and off commands share one template and differ only in its last
// argument. Lens voltage and expander conversions both go through supply entry 8.
constexpr unsigned long kDeviceId = 0xFFFF;
constexpr int kStrobeDriverEnable = 7;
constexpr int kFocusMotorSupply = 8;
constexpr uint16_t kExpanderSource = 0x10;
/// The rails that device power switches, by request bit.
constexpr ePowerRail kSwitchedRails[] = {kPowerRailSensor, kPowerRailFocus, kPowerRailProjector};

}  // namespace

CPowerSupplyT8Q::CPowerSupplyT8Q(const char* name, CObject* parent)
    : CPowerSupply(name, parent, kDeviceId) {
  // The instance pointer is set only after Run has returned, so code that finds the supply through
  // it never sees one on which Run is still to be called.
  Run();
  instance = this;
}

CPowerSupplyT8Q::~CPowerSupplyT8Q() {
  // Another supply may have taken the pointer since, so it is cleared only while it still points
  // here.
  if (instance == this) instance = nullptr;
}

// The flag is ignored: start-up switches entry 7 on and powers no camera, whichever value is
// passed.
void CPowerSupplyT8Q::CmdInit(bool) {
  KTraceMarker(KTRACE_EVENT_PEMBERK_INIT_START);
  CLogger::Log("%s: TS: %f \n", "CmdInit", Seconds());
  Switch({kStrobeDriverEnable}, true);
  KTraceMarker(KTRACE_EVENT_PEMBERK_INIT_DONE);
}

uint32_t CPowerSupplyT8Q::CmdTurnOnAllRail() {
  CLogger::Log("%s: TS: %f \n", "TurnOnAllRail", Seconds());
  CmdInit(false);
  return 0;
}

uint32_t CPowerSupplyT8Q::ConvertPowerRailBitfields(unsigned long channel, ePowerRail rail) {
  return RailRequest(kRailBitsT8Q, channel, rail, false);
}

namespace {

/// Device power of T8Q: each switched rail's registered device, or in a diagnostics image the
/// rail's descriptor.
template <class Supply>
void SwitchDevices(Supply& supply, CDeviceDriverPeripheral* const (&devices)[6][5],
                   uint32_t request, bool on) {
  const unsigned long channel = request >> power_request::kChannelShift;
  const uint32_t bits = request & power_request::kRailBits;
  // The shift leaves every higher bit of the request in the channel, so this test has to come
  // before the device table is indexed.
  if (channel >= CPowerSupply::kPositions) return;
  for (const ePowerRail rail : kSwitchedRails) {
    // The bit number is the rail's enum value. One request may name several rails, and they are
    // switched in the order of kSwitchedRails, not of the bits.
    if ((bits & (1u << rail)) == 0) continue;
    if (CDeviceDriverPeripheral* device = devices[channel][rail]) {
      on ? device->PowerOn() : device->PowerOff();
    } else if (CEnvironment::IsDiagsImage()) {
      // Passes this rail's bit alone. The whole mask would also switch rails whose registered
      // devices this loop handles itself.
      supply.EnablePowerRail(on, channel, 1u << rail);
    }
  }
}

}  // namespace

// Answers 1 even when the channel is out of range or no rail was switched, so the result does not
// tell whether anything came on.
uint32_t CPowerSupplyT8Q::CmdTurnOnDevicePower(uint32_t request) {
  SwitchDevices(*this, registeredDevices, request, true);
  return 1;
}

uint32_t CPowerSupplyT8Q::CmdTurnOffDevicePower(uint32_t request) {
  SwitchDevices(*this, registeredDevices, request, false);
  return 1;
}

// A pair without a list, such as channel 1 or focus on channel 2, leaves the pointer null for
// RailFound, whose result EnablePowerRail tests before it uses the descriptor.
int CPowerSupplyT8Q::GetPowerRail(unsigned long channel, ePowerRail rail, void** descriptor) {
  const sPowerRailDescr* list = nullptr;
  const bool sensor = rail == kPowerRailSensor || rail == kPowerRailSensorAlt;
  if (channel == 0 && sensor) list = kT8QWide;
  if (channel == 0 && rail == kPowerRailFocus) list = kT8QWideAF;
  if (channel == 2 && sensor) list = kT8QFCAM;
  return RailFound(list, descriptor);
}

void CPowerSupplyT8Q::EnablePowerRail(bool on, unsigned long channel, uint32_t bits) {
  for (const ePowerRail rail : kSwitchedRails) {
    void* list = nullptr;
    if ((bits & (1u << rail)) != 0 && GetPowerRail(channel, rail, &list) != 0) {
      ForceTurnOnPowerRail(on, static_cast<const sPowerRailDescr*>(list));
    }
  }
}

// Serves one selector, and serves it by having the configurator report its GPIOs; the record
// itself is not written here. A null record or another selector gives 0.
int CPowerSupplyT8Q::MeasurementsReadGet(sPowerSupplyMeasurements* record) {
  if (record == nullptr || record->selector != kMeasurementsGpioDump) return 0;
  if (CSystemConfigurator::instance != nullptr) CSystemConfigurator::instance->GpioInfo();
  return 1;
}

int CPowerSupplyT8Q::MiscOutputSet(ePowerOutputSrc source, float value, int mode, unsigned long) {
  switch (source) {
    case kPowerOutputLensMillivolts:
      return FocusSupplySet(*this, kFocusMotorSupply, value, false);
    case kPowerOutputLensBoost:
      // The boost request ignores the value and goes by mode: 0 gives 2400, anything else 2900.
      return FocusSupplySet(*this, kFocusMotorSupply, mode != 0 ? 2900.0f : 2400.0f, true);
    default:
      CLogger::Log("%s %s: %x not supported\n", NameGet(), "MiscOutputSet",
                   static_cast<unsigned>(source));
      return 0;
  }
}

uint16_t CPowerSupplyT8Q::ManualConversionRead(uint16_t index, uint16_t source) {
  if (source == kExpanderSource) return ConversionThrough(kFocusMotorSupply, index);
  CLogger::Log("%s %s: index 0x%x/regOffset 0x%x not supported\n", NameGet(),
               "ManualConversionRead", unsigned{index}, unsigned{source});
  return 0xFFFF;
}
