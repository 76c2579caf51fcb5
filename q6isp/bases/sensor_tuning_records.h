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
/// The focus engine's peak-tracking speeds: eleven {initial step, tracking step} pairs of u32,
/// which the engine reads through the pointer it is given for as long as tracking runs.
using sPeakTrackingSpeedTable = sTuningTable<88>;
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

/// The tuning record of one sensor configuration, as far as the resource manager reads it.
struct sSensorConfigRecord {
  uint32_t leading[2];  ///< Not read here.
  /// How the configuration's statistics are made: 3 = from memory through algorithm control.
  uint32_t flowType;
};
static_assert(sizeof(sSensorConfigRecord) == 12 && offsetof(sSensorConfigRecord, flowType) == 8);
inline constexpr uint32_t kFlowTypeStatsThroughAlgo = 3;

/// The capture filter's SIF binning query: a non-zero flag halves that direction's pixel rate.
struct sSIFBinningConfig {
  uint32_t horizontalBinning;
  uint32_t verticalBinning;
  uint32_t binningMode;
};
static_assert(sizeof(sSIFBinningConfig) == 12);

/// The focus-statistics engine's configuration of a sensor. The tuning writes only the
/// Bayer-to-luma coefficients; the statistics filter reads the words, the look-up table and the
/// filter bands, chosen by the frame's gain (gains 8.8 products >> 16, as the filter forms them).
/// The focus filter reads, for the band that the statistics were made with, its search-step row
/// (in the first band-pass table's band), and the tensor values (in the horizontal band).
struct sAfStatsConfig {
  static constexpr size_t kBytes = 2796;
  static constexpr size_t kLutWords = 257;
  static constexpr size_t kBands = 8;

  /// How a contrast search steps through the lens positions with statistics of one band.
  struct FocusStepRow {
    int16_t stepNumerator;  ///< Over the frame's lens-position scale.
    uint8_t pad2[2];
    uint32_t kneePosition;  ///< Of the two-slope transform of positions.
    float slope;
    float stepMultiplier;
  };
  /// The single horizontal-filter band; its gain range is not applied.
  struct HorizontalBand {
    uint32_t minGain;
    uint32_t maxGain;
    int16_t coefficients[4];
    uint16_t threshold;
    uint8_t pad18[2];
    float tensorThreshold;
    uint16_t tensorTuningCount;
    uint16_t defaultMatrixPosition;
    uint8_t unread[84];
  };
  /// One band of the band-pass tables.
  struct BandPassBand {
    uint32_t minGain;
    uint32_t maxGain;
    int16_t horizontal[8];
    int16_t vertical[3];
    uint8_t pad30[2];
    uint32_t threshold;
    FocusStepRow focusStep;  ///< Read in the first table only.
    uint8_t unread[4];
  };

  /// The focus filter's search-step row of band `row` (0 to 7).
  const FocusStepRow& FocusStepRowGet(size_t row) const { return bandPassP[row].focusStep; }

  /// One band of the IIR tables.
  struct IIRBand {
    uint32_t minGain;
    uint32_t maxGain;
    int16_t coefficients[6];
    uint32_t threshold;
    uint8_t unread[20];
  };

  uint32_t sumModeWord;        ///< W0.
  uint32_t thresholdModeWord;  ///< W1.
  uint32_t filterEnableWord;   ///< W2.
  uint32_t iirBoundaryWord;    ///< W3.
  uint32_t bandPassWord;       ///< W4.
  int16_t bayer2YCoeff[3];
  uint8_t pad26[2];
  uint32_t horizontalClip;  ///< Low 16 bits used, as the next two.
  uint32_t camYClip;
  uint32_t bayerYClip;
  uint32_t camYOutputWord;    ///< W10.
  uint32_t bayerYOutputWord;  ///< W11.
  uint32_t lut[kLutWords];
  uint8_t pad1076[8];
  HorizontalBand horizontal;
  BandPassBand bandPassP[kBands];
  BandPassBand bandPassQ[kBands];
  IIRBand horizontalIIR[kBands];
  IIRBand verticalIIR[kBands];
};
static_assert(sizeof(sAfStatsConfig) == 2796 && offsetof(sAfStatsConfig, bayer2YCoeff) == 20 &&
              offsetof(sAfStatsConfig, horizontalClip) == 28 &&
              offsetof(sAfStatsConfig, camYOutputWord) == 40 &&
              offsetof(sAfStatsConfig, lut) == 48 && offsetof(sAfStatsConfig, horizontal) == 1084 &&
              offsetof(sAfStatsConfig, bandPassP) == 1196 &&
              offsetof(sAfStatsConfig, bandPassQ) == 1644 &&
              offsetof(sAfStatsConfig, horizontalIIR) == 2092 &&
              offsetof(sAfStatsConfig, verticalIIR) == 2444);
static_assert(sizeof(sAfStatsConfig::HorizontalBand) == 112 &&
              offsetof(sAfStatsConfig::HorizontalBand, tensorThreshold) == 20 &&
              offsetof(sAfStatsConfig::HorizontalBand, defaultMatrixPosition) == 26 &&
              sizeof(sAfStatsConfig::FocusStepRow) == 16 &&
              offsetof(sAfStatsConfig::BandPassBand, focusStep) == 36);
static_assert(sizeof(sAfStatsConfig::BandPassBand) == 56 &&
              offsetof(sAfStatsConfig::BandPassBand, threshold) == 32 &&
              sizeof(sAfStatsConfig::IIRBand) == 44 &&
              offsetof(sAfStatsConfig::IIRBand, threshold) == 20 &&
              offsetof(sAfStatsConfig::HorizontalBand, threshold) == 16);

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
