// The GPU's thermal sensor block: the SoC-hot stop now, with the sensors' programming and
// reading for the power-state machine.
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

/// Logs every enabled sensor's temperature and stops the firmware.
[[noreturn]] void orvThermalSocHotStop(const wire::GpuPowerRecord& power);

}  // namespace gpufw
