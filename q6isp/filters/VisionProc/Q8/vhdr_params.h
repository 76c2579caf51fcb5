// The video-HDR vision pipe's parameters and how a frame's metadata gives them: fixed values set
// once a start, black-level and gain correction from the frame's black level, the radial gains
// inverted, two square-root curves (the second scaled by the frame's exposure ratio) and the
// noise filter's inputs. Settings and one step; the filter programs both banks from the result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace q6isp {
struct sMetaData;
}

/// The video-HDR vision pipe's parameters.
struct sVHDRVisPipeParam {
  static constexpr size_t kCurvePoints = 65, kNoisePoints = 33, kKernel = 25, kRadialGains = 257;
  std::array<uint8_t, 3> lumaCoefficients;
  uint8_t ygoc8;
  uint16_t ygocGain;  ///< 4.12.
  uint32_t ygocOffset;
  uint32_t ygoc32;
  std::array<uint16_t, 2> ygoc16;
  std::array<uint8_t, 2> rvc8;
  uint16_t rvcWidth;
  uint16_t rvcHeight;
  uint8_t rvcRadialScale;
  std::array<uint16_t, kRadialGains> rvcRadialGains;
  float exposureRatio;
  std::array<std::array<uint16_t, kCurvePoints>, 2> globalCurves;
  std::array<uint8_t, 4> vnfConfig;
  uint8_t vnfParam8[2];
  std::array<uint16_t, 4> vnfParam16;
  std::array<uint16_t, kNoisePoints> vnfStdTable;
  std::array<uint16_t, kNoisePoints> vnfDotTable;
  std::array<uint32_t, kKernel> vnfLumaKernel;
  uint8_t initialised;
};

namespace vhdr {

/// The noise model's question for the frame's standard-deviation table: the frame's sensor, the
/// flags (0, 0, either exposure flag, the HDR flag, 0) and five 16-bit inputs in the model's
/// order; the final flag is always 1.
struct NoiseQuery {
  uint32_t sensorId;
  bool exposureFlag;
  bool hdr;
  uint16_t noiseModelGain;
  uint16_t gainA;
  uint16_t gainB;
  uint16_t rangeExpansionGain;
  uint16_t exposureRatioRequest;  ///< 8.8.
};

/// r = (integration time × gain A) / (SIFR time × SIFR gain) in single precision; 1 when the
/// frame carries no SIFR exposure.
float ExposureRatioOf(const q6isp::sMetaData& meta);

/// Every fixed value, the black-level correction and radial gains, the ratio and both curves.
void Init(sVHDRVisPipeParam& p, const q6isp::sMetaData& meta, uint8_t radialScale,
          std::span<const uint16_t, sVHDRVisPipeParam::kRadialGains> radialGains);

/// A frame's own values: the quarter size, the exposure flags' settings, and the ratio with curve 1
/// when the ratio changed. Returns the noise model's question for the frame.
NoiseQuery FrameUpdate(sVHDRVisPipeParam& p, const q6isp::sMetaData& meta);

/// The noise filter's standard deviations from the model's 33 answers (each × 1/16, truncated).
void StdTableSet(sVHDRVisPipeParam& p,
                 std::span<const uint32_t, sVHDRVisPipeParam::kNoisePoints> values);

}  // namespace vhdr
