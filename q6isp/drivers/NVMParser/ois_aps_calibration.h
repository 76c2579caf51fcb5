// The stabiliser and focus-actuator calibration records that the module-calibration parsers fill
// from a camera module's calibration memory and that the lens drivers copy whole. Fields keep the
// parsers' names; "x256" and "x65536" are signed fixed point with 8 and 16 fraction bits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

using base::Le;

/// The stabiliser's calibration, in the parsers' order with natural alignment.
struct sOisCalData {
  /// `flags`: bits 0-1 re-calibration, 3 calibration present, 4 block parser, 5 second end-stop
  /// set valid, 6 gains and end-stop limits computed, 7 cleared by the block parsers.
  static constexpr uint8_t kCalibrationPresent = 1 << 3;
  static constexpr int32_t kDefaultStrokeLimit = 23040;  ///< Target counts.

  uint8_t flags;
  std::byte pad1[3];
  Le<int32_t> gainX, gainY;              ///< x256, target counts per Hall code.
  Le<int32_t> crossX, crossY;            ///< x65536.
  Le<int32_t> hallOffsetX, hallOffsetY;  ///< x256.
  Le<int16_t> hallBiasX, hallBiasY;      ///< x256.
  Le<float> axisAngleX, axisAngleY;      ///< Radians.
  Le<float> tiltAngleX, tiltAngleY;      ///< Radians.
  Le<float> hardStopX0, hardStopX1, hardStopY0, hardStopY1;
  Le<int32_t> endStopLimit[4];  ///< +X, -X, +Y, -Y.
  Le<int32_t> endStopLimitAlt[4];
  Le<uint16_t> calRevision, calSubRevision;
  Le<float> hallSlopeY, hallSlopeYNeg, hallSlopeX, hallSlopeXNeg;
  /// Never written by a parser; drivers read a float at byte 124, a u16 at 128, a u8 at 130.
  Le<uint32_t> reserved0[4];
  Le<float> strokeQuadX[2], strokeQuadY[2];
  Le<float> strokeLinX[2], strokeLinY[2];
  Le<float> strokeExtra[4];
  Le<float> plantParam[8];
  Le<uint32_t> plantParamExt[15];
  uint8_t plantParamExtFlag;
  std::byte pad273[3];
  Le<float> hallScale;
  Le<int32_t> controller;  ///< `eOpticalImageStabilizatioController`.
  Le<int32_t> controllerAlt;
  uint8_t actuatorType;
  uint8_t blockFlag;
  std::byte pad290[2];
  Le<int32_t> signX, signY;   ///< +1 or -1.
  Le<int32_t> modelRevision;  ///< 25 or 35.
};
static_assert(sizeof(sOisCalData) == 304);
static_assert(offsetof(sOisCalData, hallBiasX) == 28 && offsetof(sOisCalData, hallBiasY) == 30 &&
              offsetof(sOisCalData, axisAngleX) == 32 && offsetof(sOisCalData, tiltAngleX) == 40 &&
              offsetof(sOisCalData, endStopLimit) == 64 &&
              offsetof(sOisCalData, calRevision) == 96 && offsetof(sOisCalData, reserved0) == 116 &&
              offsetof(sOisCalData, strokeQuadX) == 132 &&
              offsetof(sOisCalData, plantParam) == 180 &&
              offsetof(sOisCalData, plantParamExt) == 212 &&
              offsetof(sOisCalData, hallScale) == 276 && offsetof(sOisCalData, controller) == 280 &&
              offsetof(sOisCalData, actuatorType) == 288 &&
              offsetof(sOisCalData, blockFlag) == 289 && offsetof(sOisCalData, signX) == 292 &&
              offsetof(sOisCalData, signY) == 296 && offsetof(sOisCalData, modelRevision) == 300);

/// The focus actuator's calibration. Its leading region is fixed; the groups after the module
/// words are placed by the parsers and the focus drivers together, within the record's size.
struct sApsCalData {
  /// Not written by a parser; some drivers read two sets of 20 i16 from it.
  Le<uint32_t> reserved[42];
  /// `eAbsolutePositionSystemController` each: the primary, always created, and two optional ones.
  Le<int32_t> controller, controllerSecondary, controllerModel;
  Le<uint16_t> moduleIdA, moduleIdB, moduleIdC, moduleIdD;
  Le<uint16_t> tilvarModuleId;  ///< Big-endian in the calibration block.
  std::byte placed[2048 - 190];
};
static_assert(sizeof(sApsCalData) == 2048);
static_assert(offsetof(sApsCalData, controller) == 168 &&
              offsetof(sApsCalData, controllerSecondary) == 172 &&
              offsetof(sApsCalData, controllerModel) == 176 &&
              offsetof(sApsCalData, moduleIdA) == 180 && offsetof(sApsCalData, placed) == 190);

}  // namespace q6isp
