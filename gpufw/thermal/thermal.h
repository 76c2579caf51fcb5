// The GPU's thermal sensor block: programmed at every power-up, read at every sampling tick, and
// the SoC-hot alarm that stops the firmware.
#pragma once

#include <cstdint>

#include "gpufw/wire/shared_layout.h"

namespace gpufw {
namespace thermal {

/// Trace class of the power side's records.
inline constexpr uint32_t kTracePowerClass = 2;

/// The host's sensor masks name up to 32 sensors; the record keeps eight.
constexpr uint32_t SensorMask(uint32_t mask) {
  return mask & ((1u << wire::GpuPowerRecord::kSensors) - 1);
}

/// A sensor's temperature in °C: 30 while its reading is not valid.
double Temperature(uint32_t t);

}  // namespace thermal

/// Programs the enabled sensors, the SoC-hot alarm and the thermal controller's alarm (power-up).
void orvThermalSensorsProgram(wire::GpuPowerRecord& power);
/// Reads every enabled sensor into the record and adds statistics record 10 (sampling tick).
void orvThermalSensorsRead(wire::GpuPowerRecord& power);

/// Logs every enabled sensor's temperature and stops the firmware.
[[noreturn]] void orvThermalSocHotStop(const wire::GpuPowerRecord& power);

}  // namespace gpufw
