// The records the lens controller hands to the focus and stabiliser drivers, and those they fill
// for it each sample. Layouts are the drivers' contract with the lens controller.
#pragma once

#include <cstddef>
#include <cstdint>

/// The position system the lens controller runs a focus actuator in; only the numbers matter to
/// the drivers (1 linear closed loop, 6 gravity-compensated open loop; 0, 2, 4 and 9 DAC modes).
enum eLCAbsolutePositionSystemMode : uint32_t;

/// One notch filter of an inner loop: each coefficient is stored Q18 in 20 bits by the drivers.
struct sInnerLoopNotchParams {
  uint8_t enable;
  float coefficient[4];
};
static_assert(sizeof(sInnerLoopNotchParams) == 20 &&
              offsetof(sInnerLoopNotchParams, coefficient) == 4);

/// The inner-loop parameters of one axis, as a position controller hands them to the lens-control
/// driver, which programs the actuator's inner loop from them.
struct sInnerLoopParams {
  uint8_t enabled;  ///< Not read by the drivers.
  uint8_t reserved[3];
  float gain;    ///< Stored Q14 in 19 bits.
  float second;  ///< The loop filter's coefficient k; stored Q18 in 19 bits.
  sInnerLoopNotchParams notch1;
  sInnerLoopNotchParams notch2;
};
static_assert(sizeof(sInnerLoopParams) == 52 && offsetof(sInnerLoopParams, gain) == 4 &&
              offsetof(sInnerLoopParams, second) == 8 && offsetof(sInnerLoopParams, notch1) == 12 &&
              offsetof(sInnerLoopParams, notch2) == 32);

/// Filled by the thermal-shutdown detection before it asks a driver for its status. `reading`
/// holds focus Hall B, focus Hall A, stabiliser Hall 1 and 2; `previousReading` the same of the
/// step before, so that a driver can compare the two.
struct sAFTSDDetectionVar {
  uint8_t flag;  ///< Detected.
  uint16_t reading[4];
  float lensTemperature;  ///< Degrees Celsius, from `GetLensTemperture`.
  float previousTemperature;
  uint16_t previousReading[4];
  int32_t previousPositionX;  ///< The stabiliser's position of the step before, 1/256 um.
  int32_t previousPositionY;
  uint32_t previousApsPosition;  ///< As the focus loop's step last stored it.
  uint8_t historyValid;
};
static_assert(sizeof(sAFTSDDetectionVar) == 44 &&
              offsetof(sAFTSDDetectionVar, lensTemperature) == 12 &&
              offsetof(sAFTSDDetectionVar, previousReading) == 20 &&
              offsetof(sAFTSDDetectionVar, previousPositionX) == 28 &&
              offsetof(sAFTSDDetectionVar, historyValid) == 40);

/// Per-sample stabiliser metadata; `OisInternalDataGet` fills the first ten words.
struct COisMetaDataSample {
  int32_t word[10];
};
static_assert(sizeof(COisMetaDataSample) == 40);

/// Per-sample focus metadata that `APSInternalDataGet` fills.
struct CAutoFocusApsMetaDataSample {
  int32_t word[14];
};
static_assert(sizeof(CAutoFocusApsMetaDataSample) == 56);
