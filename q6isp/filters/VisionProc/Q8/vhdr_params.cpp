// The video-HDR vision pipe's parameters from a frame's metadata (see vhdr_params.h).
#include "q6isp/filters/VisionProc/Q8/vhdr_params.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"

namespace vhdr {
namespace {

// The curves end at 4095, the largest 12-bit value, while 4096 is 1.0 in 4.12 fixed point.
constexpr uint32_t kCurveMax = 4095, kUnit12 = 4096;
constexpr float kStdScale = 0.0625f;
/// The luma kernel's magnitudes, row by row; each word carries bit 31.
constexpr std::array<uint32_t, sVHDRVisPipeParam::kKernel> kKernel = {
    1, 2, 2, 2, 1, 2, 4, 5, 4, 2, 2, 5, 0, 5, 2, 2, 4, 5, 4, 2, 1, 2, 2, 2, 1};
constexpr uint32_t kKernelSign = 0x8000'0000;
constexpr uint8_t kExposureOn = 127, kExposureOff = 63;

uint16_t BlackOf(const q6isp::sMetaData& meta) {
  return static_cast<uint16_t>(meta.head.blackLevel.get());
}

/// Curve 0 (when `both`) and curve 1 over the 65 points 0, 1024, … 65536 of the 16-bit input.
void CurvesSet(sVHDRVisPipeParam& p, uint16_t black, bool both) {
  // Stretches the range above black back to the full scale. Black has 16 bits, so the divisor is
  // at least 1.
  const float s = 65536.0f / static_cast<float>(65536 - black);
  for (size_t k = 0; k < sVHDRVisPipeParam::kCurvePoints; ++k) {
    // The subtraction is done in float, so points below black go negative and clamp to 0. With
    // black 1024, point 0 gives 0 and point 64 gives 65536, clamped to 65535.
    const float linear = std::clamp(s * (1024.0f * static_cast<float>(k) - black), 0.0f, 65535.0f);
    const float x = linear / 65536.0f;
    if (both) p.globalCurves[0][k] = base::SaturateCast<uint16_t>(std::sqrt(x) * kCurveMax);
    // The minimum flattens the curve once ratio × x reaches 1: with a ratio of 4, inputs from x =
    // 0.25 upwards give 4095.
    p.globalCurves[1][k] =
        base::SaturateCast<uint16_t>(std::sqrt(std::min(p.exposureRatio * x, 1.0f)) * kCurveMax);
  }
}

/// The inverse of a radial gain in 4.12: 4096 / g, saturated; a gain of 0 gives 1.0.
uint16_t InverseGainOf(uint16_t g) {
  if (g == 0) return kUnit12;
  // Gain 8192 (2.0) gives 2048 (0.5); gain 256 would give 65536 and is held at 65535.
  return base::SaturateCast<uint16_t>(std::min(std::trunc(4096.0 / g * kUnit12), 65535.0));
}

}  // namespace

float ExposureRatioOf(const q6isp::sMetaData& meta) {
  const q6isp::sAEMetaData ae = q6isp::AERecordOf(meta.exposure);
  // Both products are formed in float, so large exposure times cannot wrap an integer.
  const float denominator =
      static_cast<float>(ae.sifrExposure) * static_cast<float>(ae.sifrAnalogGain);
  return denominator != 0
             ? static_cast<float>(ae.exposure) * static_cast<float>(ae.analogGain) / denominator
             : 1.0f;
}

// Leaves the quarter size, the exposure settings and the standard-deviation table unset;
// FrameUpdate and StdTableSet fill those.
void Init(sVHDRVisPipeParam& p, const q6isp::sMetaData& meta, uint8_t radialScale,
          std::span<const uint16_t, sVHDRVisPipeParam::kRadialGains> radialGains) {
  const uint16_t black = BlackOf(meta);
  p.lumaCoefficients = {3, 11, 1};
  p.ygoc8 = 0;
  // Black 4096 gives 65535 / 61439 × 4096 = 4369, about 1.067.
  p.ygocGain = base::SaturateCast<uint16_t>(std::trunc(65535.0 / (65535 - black) * kUnit12));
  // Minus the black level as a 17-bit two's complement number: black 4096 becomes 0x1F000.
  p.ygocOffset = static_cast<uint32_t>(-static_cast<int32_t>(black)) & 0x1FFFF;
  p.ygoc32 = 0;
  p.ygoc16 = {0, 65535};
  p.rvcRadialScale = radialScale;
  std::ranges::transform(radialGains, p.rvcRadialGains.begin(), InverseGainOf);
  // Must come before CurvesSet, which reads the stored ratio for curve 1.
  p.exposureRatio = ExposureRatioOf(meta);
  p.vnfConfig = {1, 1, 1, 1};
  p.vnfParam8[0] = p.vnfParam8[1] = 0;
  p.vnfParam16 = {0, 0, 0, 4095};
  for (size_t i = 0; i < sVHDRVisPipeParam::kNoisePoints; ++i) {
    // Integer division makes steps of four entries after the first two: entries 0 and 1 are 8,
    // entry 2 is 9 and entry 32 is 16.
    p.vnfDotTable[i] = static_cast<uint16_t>(8 + (i + 2) / 4);
  }
  for (size_t i = 0; i < kKernel.size(); ++i) p.vnfLumaKernel[i] = kKernel[i] | kKernelSign;
  CurvesSet(p, black, true);
  p.initialised = 1;
}

NoiseQuery FrameUpdate(sVHDRVisPipeParam& p, const q6isp::sMetaData& meta) {
  const q6isp::sMetaDataVisionInput& vision = meta.visionInput;
  p.rvcWidth = static_cast<uint16_t>(vision.width / 4);
  p.rvcHeight = static_cast<uint16_t>(vision.height / 4);
  p.rvc8[0] = vision.exposureFlag[0] != 0 ? kExposureOn : kExposureOff;
  p.rvc8[1] = vision.exposureFlag[1] != 0 ? kExposureOn : kExposureOff;
  // The exact comparison skips 65 square roots while the ratio stays the same. Curve 0 does not
  // depend on the ratio, so it is left alone.
  if (const float ratio = ExposureRatioOf(meta); ratio != p.exposureRatio) {
    p.exposureRatio = ratio;
    CurvesSet(p, BlackOf(meta), false);
  }
  const q6isp::sAEMetaData ae = q6isp::AERecordOf(meta.exposure);
  return {.sensorId = vision.sensorId,
          .exposureFlag = vision.exposureFlag[0] != 0 || vision.exposureFlag[1] != 0,
          .hdr = vision.hdr != 0,
          .noiseModelGain = meta.history.noiseModelGain,
          .gainA = ae.analogGain,
          .gainB = ae.digitalGain,
          .rangeExpansionGain = meta.history.rangeExpansionGain,
          .exposureRatioRequest = meta.toneShading.exposureGainE};
}

void StdTableSet(sVHDRVisPipeParam& p,
                 std::span<const uint32_t, sVHDRVisPipeParam::kNoisePoints> values) {
  for (size_t i = 0; i < values.size(); ++i) {
    // An answer of 40 gives 2.5 and is stored as 2.
    p.vnfStdTable[i] =
        base::SaturateCast<uint16_t>(std::trunc(static_cast<float>(values[i]) * kStdScale));
  }
}

}  // namespace vhdr
