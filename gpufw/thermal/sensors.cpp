#include <algorithm>

#include "base/arithmetic.h"
#include "gpufw/access.h"
#include "gpufw/power/perf_state.h"
#include "gpufw/report.h"
#include "gpufw/thermal/thermal.h"
#include "gpufw/wire/power_registers.h"

namespace gpufw {
namespace {

namespace sensor_regs = wire::sensor_regs;
using wire::GpuPowerRecord;

using sensor_regs::kCalibrated, sensor_regs::kLatch;
constexpr uint32_t kAlarm0 = 1u << sensor_regs::kAlarmShift;
constexpr uint32_t kStatsSensors = 10;

void ProgramSensor(const Registers& sensors, uint32_t t, const wire::GfxSensorSettings& settings) {
  namespace s = sensor_regs;
  const auto at = [t](uint64_t offset) { return s::Sensor(t, offset); };
  for (uint32_t a = s::kTripFirst; a < s::kTripFirst + s::kTripCount; ++a)
    sensors.write32(at(s::Threshold(a)), s::kTripValue);
  sensors.write32(at(s::Threshold(s::kHotAlarm)), s::kHotDefault);
  sensors.write32(at(s::Threshold(s::kHotterAlarm)), s::kHotterDefault);
  sensors.modify32(at(s::kSetupA), s::kSetupAField, s::kSetupAValue);
  sensors.modify32(at(s::kSetupB), s::kSetupBField, s::kSetupBValue);
  sensors.modify32(at(s::kMode), s::kModeField, settings.mode & 3);
  sensors.write32(s::kCalibrationSelect, t << s::kCalibrationSlotShift);
  const uint32_t words =
      std::min(settings.calibration_count, wire::GfxSensorSettings::kCalibrationWords);
  for (uint32_t i = 0; i < words; ++i)
    sensors.write32(sensor_regs::kCalibrationData, settings.calibration[i]);
  sensors.write32(at(sensor_regs::kCommand), kCalibrated);
  for (uint32_t a = 0; a < wire::GfxSensorSettings::kAlarms; ++a) {
    if ((settings.alarm_mask >> a & 1) == 0) continue;
    sensors.write32(at(sensor_regs::kAlarmAcknowledge), kAlarm0 << a);
    sensors.write32(at(sensor_regs::Threshold(a)), settings.thresholds[a]);
  }
}

template <typename F>
void ForEachSensor(uint32_t mask, F&& f) {
  mask = thermal::SensorMask(mask);
  for (uint32_t t = 0; t < GpuPowerRecord::kSensors; ++t) {
    if ((mask >> t & 1) != 0) f(t);
  }
}

}  // namespace

void orvThermalSensorsProgram(GpuPowerRecord& power) {
  const Registers sensors = Window(wire::kSensorWindow);
  if (thermal::SensorMask(power.enabled_sensors) != 0) {
    sensors.write32(sensor_regs::kHighState, 0);
    ForEachSensor(power.enabled_sensors,
                  [&](uint32_t t) { ProgramSensor(sensors, t, power.sensors[t]); });
    sensors.modify32(sensor_regs::kBlockWord0, sensor_regs::kBlockField,
                     sensor_regs::kBlockWord0Value);
    sensors.modify32(sensor_regs::kBlockWord8, sensor_regs::kBlockField,
                     sensor_regs::kBlockWord8Value);
    if (orvStateInForce() >= power.sensor_state) sensors.write32(sensor_regs::kHighState, 1);
  }
  const uint32_t alarm = power.soc_hot_alarm & 7;
  ForEachSensor(power.soc_hot_sensors, [&](uint32_t t) {
    // Alarms 6 and 7 arm the two trip points whose thresholds default to 110 and 125 °C; the
    // alarm status shows only alarms 0 to 5.
    const uint32_t bit = kAlarm0 << alarm;
    sensors.write32(sensor_regs::Sensor(t, sensor_regs::kAlarmAcknowledge), bit);
    sensors.write32(sensor_regs::Sensor(t, sensor_regs::Threshold(alarm)), power.soc_hot_threshold);
    sensors.write32(sensor_regs::Sensor(t, sensor_regs::kCommand), bit);
  });
  const uint32_t limit =
      (power.thermal.target - static_cast<uint32_t>(power.thermal.target_offset)) / 100;
  ForEachSensor(power.controller_sensors, [&](uint32_t t) {
    sensors.write32(sensor_regs::Sensor(t, sensor_regs::kAlarmAcknowledge), kAlarm0);
    sensors.write32(sensor_regs::Sensor(t, sensor_regs::Threshold(0)), limit);
    sensors.write32(sensor_regs::Sensor(t, sensor_regs::kCommand), kAlarm0);
  });
}

void orvThermalSensorsRead(GpuPowerRecord& power) {
  const Registers sensors = Window(wire::kSensorWindow);
  uint32_t lowest = 0xFFFFFFFF, highest = 0;
  uint32_t kept_accumulated = 0, kept_samples = 0, kept_quotient = 0;
  ForEachSensor(power.enabled_sensors, [&](uint32_t t) {
    const auto at = [t](uint64_t offset) { return sensor_regs::Sensor(t, offset); };
    wire::GfxSensorReading& reading = power.readings[t];
    reading.temperature = base::SaturateCast<uint32_t>(thermal::Temperature(t));
    const uint32_t level = sensors.read32(at(sensor_regs::kLevel));
    if (sensor_regs::kValid.in(level)) power.levels[t] = sensor_regs::kLevelValue.in(level);
    sensors.write32(at(sensor_regs::kAlarmAcknowledge), kLatch);
    reading.accumulated = sensors.read32(at(sensor_regs::kAccumulated));
    reading.samples = sensors.read32(at(sensor_regs::kSamples));
    const uint32_t codes = sensors.read32(at(sensor_regs::kCodes));
    sensors.write32(at(sensor_regs::kCommand), kLatch);
    reading.lowest = sensor_regs::kLowestCode.in(codes);
    reading.highest = sensor_regs::kHighestCode.in(codes);
    lowest = std::min(lowest, reading.lowest);
    highest = std::max(highest, reading.highest);
    const uint32_t quotient = base::DivideOrZero(reading.accumulated, reading.samples);
    if (quotient > kept_quotient) {
      kept_quotient = quotient;
      kept_accumulated = reading.accumulated;
      kept_samples = reading.samples;
    }
  });
  OrvStatsAdd(kStatsSensors, {kept_accumulated, kept_samples, lowest, highest});
}

}  // namespace gpufw
