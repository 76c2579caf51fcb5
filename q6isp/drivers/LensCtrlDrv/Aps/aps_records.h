// The host-visible records of the closed-loop focus system's calibrations and settings. Layouts
// are the host's contract: little-endian, fixed offsets, asserted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace aps {
using base::Le;

/// The field end-stop calibration's result, also the record a stored calibration is applied from.
struct sLCApsFieldCalibration {
  static constexpr uint16_t kVersion = 2;
  static constexpr size_t kIdentityBytes = 18;

  Le<uint16_t> version;  ///< kVersion.
  Le<uint16_t> reserved2;
  Le<int16_t> hallW;  ///< At the stop.
  Le<int16_t> hallE;
  Le<int16_t> drive;
  Le<int16_t> reserved10;
  Le<int32_t> bottomStopQ8;  ///< The actuator's bottom-stop value, µm × 256.
  Le<int32_t> oisOffsetX;
  Le<int32_t> oisOffsetY;
  /// The stop position before the stored recalibration, with it, and with the new values, µm × 256.
  Le<int32_t> position[3];
  Le<int32_t> gravityZQ16;           ///< g × 65536 of the latest motion record.
  uint8_t identity[kIdentityBytes];  ///< The module serial.
  std::byte reserved58[2];
  Le<uint32_t> fitCount;
  /// Least squares of position p on gravity g: n-weighted Σg, Σg², Σp, Σgp, Σp², Σ1.
  Le<float> fitSum[6];
  Le<int32_t> offsetQ8;     ///< The fit's intercept, µm × 256.
  Le<int32_t> sagQ8;        ///< The fit's slope, µm per g × 256.
  Le<int32_t> stopHalfSum;  ///< (W + E) / 2 at the stop.
  Le<uint32_t> calibrationCount;
  std::byte reserved104[16];
};
static_assert(sizeof(sLCApsFieldCalibration) == 120);
static_assert(offsetof(sLCApsFieldCalibration, hallW) == 4 &&
              offsetof(sLCApsFieldCalibration, bottomStopQ8) == 12 &&
              offsetof(sLCApsFieldCalibration, oisOffsetX) == 16 &&
              offsetof(sLCApsFieldCalibration, position) == 24 &&
              offsetof(sLCApsFieldCalibration, gravityZQ16) == 36 &&
              offsetof(sLCApsFieldCalibration, identity) == 40 &&
              offsetof(sLCApsFieldCalibration, fitCount) == 60 &&
              offsetof(sLCApsFieldCalibration, fitSum) == 64 &&
              offsetof(sLCApsFieldCalibration, offsetQ8) == 88 &&
              offsetof(sLCApsFieldCalibration, sagQ8) == 92 &&
              offsetof(sLCApsFieldCalibration, stopHalfSum) == 96 &&
              offsetof(sLCApsFieldCalibration, calibrationCount) == 100);

/// The AF plant identification's result.
struct sLCAfIdentCalibration {
  static constexpr uint32_t kMoved = 0x80;

  Le<uint32_t> reserved0;
  Le<float> frequencyQ8;  ///< Hz × 256.
  Le<float> qualityQ8;
  Le<float> gainQ8;
  Le<float> frequencyDeltaQ8;  ///< Minus the calibration's.
  Le<float> qualityDeltaQ8;
  Le<float> stepFrequencyQ8;  ///< The step response's own estimate, before the refinements.
  Le<float> stepQualityQ8;
  std::byte reserved32[28];
  Le<uint32_t> status;  ///< kMoved.
};
static_assert(sizeof(sLCAfIdentCalibration) == 64 &&
              offsetof(sLCAfIdentCalibration, frequencyQ8) == 4 &&
              offsetof(sLCAfIdentCalibration, frequencyDeltaQ8) == 16 &&
              offsetof(sLCAfIdentCalibration, stepFrequencyQ8) == 24 &&
              offsetof(sLCAfIdentCalibration, status) == 60);

/// The offset estimator's and end-stop search's settings (commands 43 and 44).
struct sLCApsOffsetEstCal {
  Le<uint32_t> corrScheme;
  uint8_t forceBackupMode;
  uint8_t offsetEstEnable;
  Le<uint16_t> reserved6;
  Le<uint32_t> offsetEstTimeout;
  Le<int32_t> offsetLimitQ8;
  Le<uint32_t> hallUpperMargin;
  Le<uint32_t> hallLowerMargin;
  Le<uint32_t> endStopTimeoutSteps;
  Le<uint32_t> endStopFirstCommandStep;
  Le<uint32_t> endStopSettleSteps;
  Le<uint32_t> endStopDriveStep;
  Le<uint32_t> endStopRmsThresholdQ8;
};
static_assert(sizeof(sLCApsOffsetEstCal) == 44 &&
              offsetof(sLCApsOffsetEstCal, offsetEstTimeout) == 8 &&
              offsetof(sLCApsOffsetEstCal, hallUpperMargin) == 16 &&
              offsetof(sLCApsOffsetEstCal, endStopDriveStep) == 36 &&
              offsetof(sLCApsOffsetEstCal, endStopRmsThresholdQ8) == 40);

/// What the start-up calibration found (command 45): filled when a calibration ends or fails.
struct sLCApsStartupCalStats {
  Le<uint32_t> runMode;
  Le<float> offsetEstimate[3];  ///< The actuator's three estimates.
  Le<uint32_t> apsStatus;
  Le<float> rotationVariance;
  Le<float> gravityVariance;
  uint8_t hardSaturation;
  uint8_t reserved29;
  Le<int16_t> largestMagnitudeW;
  Le<int16_t> largestMagnitudeE;
  Le<int16_t> largestMagnitude;
  Le<float> largestGravityMagnitude;
  Le<float> gravityZMax;
  Le<float> gravityZMin;
  uint8_t endStopDone;
  std::byte reserved49[11];
};
static_assert(sizeof(sLCApsStartupCalStats) == 60 &&
              offsetof(sLCApsStartupCalStats, apsStatus) == 16 &&
              offsetof(sLCApsStartupCalStats, hardSaturation) == 28 &&
              offsetof(sLCApsStartupCalStats, largestGravityMagnitude) == 36 &&
              offsetof(sLCApsStartupCalStats, endStopDone) == 48);

/// The driver's copy of a module's recalibration (read big-endian from one of its two blocks).
struct sLCApsRecalibrationInfo {
  int16_t a, b, c;
  uint8_t version;
  float valueQ8[2];  ///< From values × 256.
  float valueQ4[2];  ///< From values × 16.
  uint32_t word;
};

/// The recalibration record's size up to the end of its second block.
inline constexpr size_t kRecalibrationRecordBytes = 50;

}  // namespace aps
