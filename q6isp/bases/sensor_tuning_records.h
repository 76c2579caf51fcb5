// The records that the sensor tuning hands to the engines and filters that read it. Most tables
// are opaque here: their layouts are those of the engines that read them, so only their sizes are
// fixed. The records below whose fields the tuning itself writes carry those fields.
#pragma once

#include <cstddef>
#include <cstdint>

/// A constant tuning table of `Size` bytes whose layout belongs to its reader.
template <size_t Size>
struct sTuningTable {
  uint8_t bytes[Size];
};

using sLuxCalcParams = sTuningTable<8>;
using sLSCModulationTable = sTuningTable<32>;
using sLSCLuxModulationTable = sTuningTable<28>;
using sToneCurveLuxAdaptationTable = sTuningTable<172>;
using sToneCurveLuxAdaptationBias = sTuningTable<40>;
using sAWBParameters = sTuningTable<40>;
using sSNFSettings = sTuningTable<1024>;
using sRNFSettings = sTuningTable<4>;  ///< The first u32 is the spatial sigma, 16.16.
using sSNFRadialGains = sTuningTable<514>;
using sDPCQ3Settings = sTuningTable<260>;
using sDPCQ9Settings = sTuningTable<202>;
using sDPCKnobTable = sTuningTable<36>;
using sDemosaicParam = sTuningTable<136>;
using sYSharpeningParam = sTuningTable<64>;
using sCSParam = sTuningTable<96>;
using sCNRParam = sTuningTable<48>;
using sLuxAdaptationTable = sTuningTable<180>;
using sTNRCoreParam = sTuningTable<68>;
using sHRDSetting = sTuningTable<30>;
using sRVFSetting = sTuningTable<18>;
using sCTFTuningParam = sTuningTable<120>;
using sLSCPolynomialCoeff = sTuningTable<56>;
using sBCFPurpleFringeCoeff = sTuningTable<100>;
using sPeakTrackingSpeedTable = sTuningTable<32>;
/// Flicker detection has no default: the base answers null.
struct sFlickerParameters;

/// The full-size scaler's tuning: chroma-suppress coefficients (4 x 4, row-major), then the
/// high-frequency table.
struct sFSCLSetting {
  uint8_t chromaSuppress[16];
  uint16_t highFrequency[129];
};
static_assert(sizeof(sFSCLSetting) == 274 && offsetof(sFSCLSetting, highFrequency) == 16);

/// A built-in black-level offset curve: `count` points, gains 8.8, offsets on the sensor's scale.
struct sBLCOffsetCurve {
  static constexpr size_t kPoints = 3;
  uint16_t count;
  uint16_t gains[kPoints];
  int16_t offsets[kPoints];
};
static_assert(sizeof(sBLCOffsetCurve) == 14 && offsetof(sBLCOffsetCurve, gains) == 2 &&
              offsetof(sBLCOffsetCurve, offsets) == 8);

/// The capture filter's SIF binning query: a non-zero flag halves that direction's pixel rate.
struct sSIFBinningConfig {
  uint32_t horizontalBinning;
  uint32_t verticalBinning;
  uint32_t binningMode;
};
static_assert(sizeof(sSIFBinningConfig) == 12);

/// The focus-statistics engine's configuration. Its layout is the engine's; the tuning writes only
/// the Bayer-to-luma coefficients, the 11th to 13th 16-bit words.
struct sAfStatsConfig {
  static constexpr size_t kBytes = 2796;
  uint16_t head[10];
  int16_t bayer2YCoeff[3];
  uint8_t rest[kBytes - 26];
};
static_assert(sizeof(sAfStatsConfig) == 2796 && offsetof(sAfStatsConfig, bayer2YCoeff) == 20);

/// The colour-processing noise filter's settings as NFSetting fills them.
struct sCLRProcNFConfig {
  uint8_t enable;
  uint32_t threshold[4];
  uint8_t curveEnable;
  uint16_t scale;
  uint32_t range;
  uint8_t level;  ///< 0-2.
  uint8_t fixedMode;
};
static_assert(sizeof(sCLRProcNFConfig) == 32 && offsetof(sCLRProcNFConfig, threshold) == 4 &&
              offsetof(sCLRProcNFConfig, scale) == 22 && offsetof(sCLRProcNFConfig, level) == 28);

/// The Q6 pipeline's noise-filter record: thresholds T0-T5 and the scale S.
struct sCLRProcNFConfigQ6 {
  uint32_t threshold[6];
  uint16_t scale;
};
static_assert(sizeof(sCLRProcNFConfigQ6) == 28);

/// The sharpening overrides of the noise-reduction stage: a value and its override flag a pair.
struct sIspNrSharpeningTuning {
  struct Pair {
    uint8_t value;
    uint8_t override;
  };
  static constexpr size_t kPairs = 16;
  Pair pairs[kPairs];
};
static_assert(sizeof(sIspNrSharpeningTuning) == 32);

/// How the tone engine indexes its lux tables: 0 linear, 1 log2.
enum eLuxScale : uint32_t {
  kLuxScaleLinear = 0,
  kLuxScaleLog2 = 1,
};

/// How a channel's flow is connected (0-4).
using eImageFlowConnectionType = uint32_t;
