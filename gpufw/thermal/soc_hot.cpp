// The SoC-hot alarm ends the firmware: the host recovers the GPU from the crash log.
#include "base/arithmetic.h"
#include "gpufw/access.h"
#include "gpufw/report.h"
#include "gpufw/settings.h"
#include "gpufw/thermal/thermal.h"
#include "gpufw/wire/power_registers.h"
#include "kernel/abort.h"

namespace gpufw {
namespace thermal {

namespace sensor_regs = wire::sensor_regs;

constexpr double kInvalidTemperature = 30.0;
constexpr double kUnitsPerDegree = 64.0;

double Temperature(uint32_t t) {
  const uint32_t word =
      Window(wire::kSensorWindow).read32(sensor_regs::Sensor(t, sensor_regs::kTemperature));
  if (!sensor_regs::kValid.in(word)) return kInvalidTemperature;
  return sensor_regs::kTemperatureValue.in(word) / kUnitsPerDegree;
}

}  // namespace thermal

namespace {
constexpr uint32_t kTraceSensor = 529;
}

void orvThermalSocHotStop(const wire::GpuPowerRecord& power) {
  const uint32_t enabled = thermal::SensorMask(power.enabled_sensors);
  for (uint32_t t = 0; t < wire::GpuPowerRecord::kSensors; ++t) {
    if ((enabled >> t & 1) == 0) continue;
    const double temperature = thermal::Temperature(t);
    if (TraceOn(thermal::kTracePowerClass))
      gpu_trace(kTraceSensor, t, base::SaturateCast<uint64_t>(temperature * 100),
                power.latched_alarms[t]);
  }
  MRL_abort(
      "!!! GPU SoCHot interrupt received. Enabled sensor mask = 0x%x. Alarm%u Threshold = %u "
      "celcius",
      power.soc_hot_sensors, power.soc_hot_alarm, power.soc_hot_threshold);
}

}  // namespace gpufw
