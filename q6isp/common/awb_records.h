// The records of the white-balance engine that other parts of the camera read or fill: the tuning
// curve, a slave camera's colour configuration and calibration, the per-camera block of matched
// white balance, and the engine's result, which the capture line copies into each frame's
// metadata. Gains are Q12 (4096 = 1.0), calibration Q14 (16384 = 1.0), matrices Q12 with rows
// summing to 4096.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp {

/// A tuning curve: `count` (2 to 8) points, x ascending, y in 1/256.
struct sTuningCurvePoint {
  static constexpr uint32_t kMaxPoints = 8;
  uint32_t count;
  uint32_t x[kMaxPoints];
  uint32_t y[kMaxPoints];
};
static_assert(sizeof(sTuningCurvePoint) == 68);

/// One point of a projection polygon, in 1/256 histogram bins.
struct sAWBProjectionPoint {
  uint16_t x;
  uint16_t y;
};
static_assert(sizeof(sAWBProjectionPoint) == 4);

/// One entry of a histogram-x-to-colour-temperature table: x and y in 1/256 bins, CCT in kelvin.
struct sAWBX2CCTEntry {
  uint16_t x;
  uint16_t y;
  uint16_t cct;
};
static_assert(sizeof(sAWBX2CCTEntry) == 6);

/// The colour set-up of one camera, as another camera's engine needs it to match white balance
/// to it. Every camera starts from the built-in default; commands replace its parts.
struct sSlaveCameraColorConfig {
  static constexpr size_t kX2CCTEntries = 8;
  static constexpr size_t kProjectionPoints = 30;
  int16_t cscMatrix1[9];  ///< Q12; the second row holds the luma weights.
  int16_t cscMatrix2[9];  ///< Q12; entries 3 and 6 are the rotation's cosine and sine.
  uint16_t cscOffset[2];  ///< Chroma offsets x and y.
  uint32_t colorHistScale[2];
  uint16_t ccmLuxClip;
  int16_t ccm2DCoefficient[6][9];
  sAWBX2CCTEntry x2CCTLut[kX2CCTEntries];
  sAWBProjectionPoint projPos[kProjectionPoints];
};
static_assert(sizeof(sSlaveCameraColorConfig) == 328 &&
              offsetof(sSlaveCameraColorConfig, colorHistScale) == 40 &&
              offsetof(sSlaveCameraColorConfig, ccm2DCoefficient) == 50 &&
              offsetof(sSlaveCameraColorConfig, projPos) == 206);

/// What a camera tells the engines of the other cameras of its session about itself.
struct SensorConfigAWBParams {
  uint16_t idealChannelCal[4];
  uint16_t multiSensorColorCalAbs[4];
  uint16_t sensorCalBias[4];  ///< r1, b1, r2, b2; Q14, 16384 by default.
  uint16_t reciprocalBias[4];
  /// Tuning-file version words; the low 20 bits of the first select the colour-matching entry.
  uint32_t fileVersion[2];
  sSlaveCameraColorConfig colorConfig;
};
static_assert(sizeof(SensorConfigAWBParams) == 368);

/// The white balance that a master camera computed for one other camera of its session.
struct sSlaveCameraAWBParam {
  base::Le<uint16_t> sensorCalGainR;  ///< Q14.
  base::Le<uint16_t> sensorCalGainB;
  base::Le<uint32_t> cct;         ///< Kelvin.
  base::Le<uint32_t> gain[3];     ///< R, G, B; Q12, 2048 to 65535.
  base::Le<uint32_t> calGain[3];  ///< gain × calibration gain / 16384, at most 65535.
  base::Le<int32_t> ccm[9];
  uint8_t valid;
  std::byte pad69[3];
  base::Le<uint64_t> cameraIndex;
  base::Le<float> colorRatioX;  ///< Histogram bins, in the slave's colour configuration.
  base::Le<float> colorRatioY;
  base::Le<float> daylightStrength;
  std::byte pad92[4];
};
static_assert(sizeof(sSlaveCameraAWBParam) == 96 && offsetof(sSlaveCameraAWBParam, ccm) == 32 &&
              offsetof(sSlaveCameraAWBParam, cameraIndex) == 72);

inline constexpr size_t kAWBCameras = 6;

/// The white balance of a frame computed from that frame alone, for digital-flash frames.
struct sAWBOneFrameResult {
  base::Le<uint32_t> cct;
  base::Le<uint16_t> sensorCalGain[4];  ///< R, 16384, 16384, B.
  base::Le<uint16_t> gain[4];           ///< R, Gr, Gb, B.
  base::Le<uint16_t> calGain[4];
  base::Le<uint16_t> normalizedGain[4];
  base::Le<uint16_t> gainRatio;
  base::Le<int16_t> ccm[9];
};
static_assert(sizeof(sAWBOneFrameResult) == 56);

}  // namespace q6isp

// The result record itself keeps its place beside the other 3A results.
#include "q6isp/filters/Algorithm/3A/sAWBMetaData.h"  // IWYU pragma: export
