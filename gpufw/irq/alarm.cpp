// The thermal alarm line: the interrupt controller's alarm event, latched per sensor. An alarm of
// the SoC-hot sensors stops the firmware; one of the thermal controller's sensors turns the
// controller on. Any other alarm is fatal.
#include "gpufw/access.h"
#include "gpufw/irq/irq.h"
#include "gpufw/power.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/thermal/thermal.h"
#include "gpufw/wire/power_registers.h"
#include "kernel/abort.h"
#include "kernel/dev/interrupt.h"

namespace gpufw {
namespace {

namespace sensor_regs = wire::sensor_regs;

constexpr uint32_t kTraceSocHotEnter = 525, kTraceSocHotExit = 526;

[[noreturn]] void Fatal(const char* message) {
  MRL_abort("%s: !!! Fatal Error: %s", "orvQIVInterruptHandler", message);
}

/// Latches and acknowledges the alarms of every enabled sensor; answers whether any had one.
bool LatchAlarms(wire::GpuPowerRecord& power, uint32_t enabled) {
  const Registers sensors = Window(wire::kSensorWindow);
  bool matched = false;
  for (uint32_t t = 0; t < wire::GpuPowerRecord::kSensors; ++t) {
    if ((enabled >> t & 1) == 0) continue;
    const uint32_t alarms =
        sensors.read32(sensor_regs::Sensor(t, sensor_regs::kAlarmStatus)) & sensor_regs::kAlarmBits;
    if (alarms == 0) continue;
    power.latched_alarms[t] |= alarms >> sensor_regs::kAlarmShift;
    sensors.write32(sensor_regs::Sensor(t, sensor_regs::kAlarmAcknowledge), alarms);
    sensors.write32(sensor_regs::Sensor(t, sensor_regs::kAlarmStatus), alarms);
    matched = true;
  }
  return matched;
}

uint32_t LatchedOf(const wire::GpuPowerRecord& power, uint32_t sensors) {
  uint32_t latched = 0;
  for (uint32_t t = 0; t < wire::GpuPowerRecord::kSensors; ++t) {
    if ((sensors >> t & 1) != 0) latched |= power.latched_alarms[t];
  }
  return latched;
}

}  // namespace

void orvQIVInterruptHandler(void*) {
  MRL_interrupt_disable(kAlarmLine);
  const uint32_t event =
      Window(wire::kAlarmControllerWindow).read32(wire::alarm_controller_regs::kEvent);
  if (wire::alarm_controller_regs::kEventNumber.in(event) !=
      wire::alarm_controller_regs::kAlarmEvent)
    Fatal("QIV unexpected interupt received!");
  auto* power = HostRecord<wire::GpuPowerRecord>(orvHost.root->power_record);
  const uint32_t enabled = power != nullptr ? thermal::SensorMask(power->enabled_sensors) : 0;
  if (enabled == 0 || !LatchAlarms(*power, enabled))
    Fatal("Received MTR Alarm interrupt from QIV but no match found in MTR hardware!");

  const uint32_t emergency = LatchedOf(*power, thermal::SensorMask(power->soc_hot_sensors));
  if ((emergency >> (power->soc_hot_alarm & 63) & 1) != 0) {
    if (TraceOn(thermal::kTracePowerClass)) {
      gpu_trace(kTraceSocHotEnter, emergency);
      gpu_trace(kTraceSocHotExit, power->soc_hot_alarm);
    }
    orvThermalSocHotStop(*power);
  }
  if ((LatchedOf(*power, thermal::SensorMask(power->controller_sensors)) & 1) != 0) {
    orvThreads.power.Post(power_event::Bit(power_event::kThermalControllerOn));
    for (uint32_t t = 0; t < wire::GpuPowerRecord::kSensors; ++t) {
      if ((enabled >> t & 1) != 0) power->latched_alarms[t] = 0;
    }
    Window(wire::kAlarmRearmWindow)
        .write32(wire::rearm_regs::kAlarmOutput, wire::rearm_regs::kRearm);
    MRL_interrupt_enable(kAlarmLine);
    return;
  }
  Fatal("MTR Alarm interrupts not handled!");
}

}  // namespace gpufw
