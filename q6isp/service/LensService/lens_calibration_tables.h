// The lens calibrations that boards carry built in (tables A, B and C), the default of a channel
// without a match, and the two ways an item is matched to a camera module: the built-in and queued
// items compare bits 4-7 of the lens, actuator and integrator ids, a host item that arrives after
// the module's identity every bit. An id of 0 in an item matches any module.
#pragma once

#include <cstdint>

#include "q6isp/service/LensService/CLensService.h"

namespace lens_calibration {

inline constexpr float kGravityFactor = 36.67f;

/// What an unmatched channel's calibration is.
inline constexpr sLenCharacterizationData kDefaultCharacterization{
    .sensorID = 4,
    .integratorInfo = 3,
    .lensCoefficientsValid = 1,
    .lensCoefficients = {48.0f, 2742.1f, 0.9846f, 2750.2f, 0.7917f},
    .gravityFactor = kGravityFactor,
};

/// A board's built-in table; no items for a board without one.
struct sBoardTable {
  const sLensCalibrationItem* items;
  uint32_t count;
};
sBoardTable BuiltInTableOf(uint32_t board);

/// A camera module's identity as the capture filters report it.
struct sModuleIdentity {
  uint32_t sensorId;
  uint32_t lensId;
  uint32_t actuatorId;
  uint32_t integratorId;
};

/// The first item whose sensor is the module's (or 0) and whose other ids agree in bits 4-7
/// (or are 0); -1 without one.
int FirstModuleMatch(const sLensCalibrationItem* items, uint32_t count,
                     const sModuleIdentity& module);
/// Every id 0 or equal to the module's.
bool MatchesInFull(const sLensCalibrationItem& item, const sModuleIdentity& module);

}  // namespace lens_calibration
