// The global tone curve of one camera channel. Each frame it finds a black and a white point on
// the smoothed cumulative colour histogram, shapes a cubic between them whose end slopes follow
// the luma histogram, lets five tuning parameters (from lux-indexed tables, or set by hand) weight
// each decision, moves the applied curve towards the new target in small steps, and resamples it
// through the BT.709 encoding table into the pipeline's 256-entry 16-bit curve. It runs in the
// tone-curve filter's task. Values are 8.8 (256 = 1.0) unless said otherwise.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/filters/FESTAT/fe_stat_records.h"
#include "q6isp/wire/tone_curve.h"
#include "vrn/core/CObject.h"

/// The tone parameters, in the order of the lux tables.
enum eToneCurveParam : uint32_t {
  TONE_CURVE_PARAM_BLACKLEVEL = 0,
  TONE_CURVE_PARAM_WHITEWEIGHT = 1,
  TONE_CURVE_PARAM_LINEARITYWHITE = 2,
  TONE_CURVE_PARAM_MAXADJUSTMENT = 3,  ///< A per-frame scale-step limit.
  TONE_CURVE_PARAM_LINEARITYBLACK = 4,
  TONE_CURVE_PARAM_COUNT = 5,
};

/// How the lux argument indexes the tables.
enum eLuxScale : uint32_t {
  kLuxScaleLinear = 0,
  kLuxScaleLog2 = 1,  ///< 16 x log2(lux), 4.4 fixed point.
};

/// Where the luma histogram comes from.
enum eHistSelSrc : uint32_t {
  kHistSelLuma = 0,
  kHistSelRGB = 2,  ///< R + 2G + B of the colour bins.
};

/// The statistics that the engine reads: bin counts of R, G, B and luma.
struct sRGBHistStats {
  static constexpr size_t kBins = 256;
  uint32_t r[kBins];
  uint32_t g[kBins];
  uint32_t b[kBins];
  uint32_t luma[kBins];
};
static_assert(sizeof(sRGBHistStats) == 4096);

/// The tone-curve filter's output record; the engine fills the curve.
struct sToneCurveMetaData {
  static constexpr size_t kEntries = 257;
  static constexpr size_t kCurvePayload = kEntries * 2;  ///< The buffer's payload size.

  base::Le<uint16_t> curve[kEntries];  ///< Entry 256 is 0xFFFF.
  base::Le<uint16_t> hostValid;        ///< 1 when `host` holds this frame's section.
  q6isp::wire::sCIspMetaDataSharedToneCurve host;
  q6isp::wire::sCIspHistMetaData histogram;  ///< First byte cleared when none is exported.
  base::Le<uint16_t> tag;                    ///< Built from the frame's metadata.
};
static_assert(sizeof(sToneCurveMetaData) == 4642 && offsetof(sToneCurveMetaData, host) == 516 &&
              offsetof(sToneCurveMetaData, histogram) == 540 &&
              offsetof(sToneCurveMetaData, tag) == 4640);

/// The bilinear interpolation that the lens-shading engines share.
struct _BIDataPointsCoord {
  int32_t x0, y0, x1, y1;
};
/// Values at (x0, y1), (x0, y0), (x1, y1), (x1, y0), in that order.
struct _BIDataPoints {
  int32_t v[4];
};
class CInterpolation {
 public:
  virtual ~CInterpolation() = default;
  /// A zero denominator gives 0 for its stage.
  static int32_t BilinearInterpolate(const _BIDataPoints* points, const _BIDataPointsCoord* corners,
                                     int x, int y);
};

class CToneCurveDrv : public CObject {
 public:
  using LuxTable = q6isp::wire::sToneCurveLuxAdapationTable;
  using LuxBias = q6isp::wire::sToneCurveLuxAdapationTableBias;
  static constexpr size_t kBins = 256;

  /// The BT.709 encoding: entry j = 65280 x V(j / 256), rounded; 8.8 bin positions.
  static const std::array<uint16_t, 257> baseGammaTable1;

  /// Nothing is initialised until Reset or Initialize.
  CToneCurveDrv(const char* name, CObject* parent);

  void Reset();
  /// Mode 0 or 1 defaults; keeps manual control, lux scale and biases.
  void Initialize(int mode);
  void BuildHistogram(const sRGBHistStats* stats, eHistSelSrc source, bool perBinOnly);
  /// 1 when the curve was rebuilt, 0 when the applied curve stays.
  int Process(unsigned short lux, unsigned short gain);
  void GetMetaData(sToneCurveMetaData* record) const;
  void GetHostMetaData(q6isp::wire::sCIspMetaDataSharedToneCurve* section) const;
  void SetCurveParam(short blackLevel, short whiteWeight, short linearityWhite, short maxAdjustment,
                     short linearityBlack);
  void GetCurveParam(short* blackLevel, short* whiteWeight, short* linearityWhite,
                     short* maxAdjustment, short* linearityBlack) const;
  void SetManualControl(bool on) { manualControl = on ? 1 : 0; }
  /// False, changing nothing, for a parameter outside 0..4 or a point count outside 1..8.
  bool SetLuxAdaptationTable(eToneCurveParam param, const LuxTable* table, const LuxBias* bias);
  bool GetLuxAdaptationTable(eToneCurveParam param, LuxTable* table, LuxBias* bias) const;
  void SetLuxAdaptationTableLuxScale(eLuxScale scale) { luxScale = scale; }
  void GetLuxAdaptationTableLuxScale(eLuxScale* scale) const { *scale = luxScale; }
  void MakeRGBYHistogram(const sRGBHistStats* stats, q6isp::wire::sCIspHistMetaData* out) const;

  static unsigned EstimateLog2(unsigned int x);
  static int16_t LuxAdaptation(const LuxTable& table, const LuxBias& bias, uint16_t lux);

  int Info() const override;

  struct Curve {
    int16_t black, scale, slope0, slope1;
  };
  struct Params {
    int16_t blackLevel, whiteWeight, linearityBlack, linearityWhite, maxAdjustment;
  };
  Curve StateGet() const { return state; }
  Params CurrentParamsGet() const { return current; }

 private:
  struct Report {
    uint8_t changed;
    uint16_t blackLevel;
    uint16_t black, scale, slope0, slope1;
  };
  struct Points {
    int64_t black;  ///< 16.16 bins.
    int64_t white;
  };

  void LoadDefaults(int mode);
  void ChooseParams(uint16_t lux, uint16_t gain);
  Points FindPoints() const;
  void TargetSlopes(const Points& points);
  void TargetBlackAndScale(const Points& points);
  bool MustMove() const;
  void StepTowardsTarget();
  void BuildCurve();
  void Encode();

  Curve state{};
  std::array<uint32_t, kBins> colourCumulative{};
  std::array<uint32_t, kBins> lumaCumulative{};
  uint8_t converging = 0;
  Report report{};
  std::array<uint16_t, kBins> curve{};
  std::array<uint16_t, kBins> outputCurve{};
  uint8_t firstFrame = 1;
  Params current{};
  /// In the order of SetCurveParam.
  struct Manual {
    int16_t blackLevel, whiteWeight, linearityWhite, maxAdjustment, linearityBlack;
  } manual{};
  uint8_t manualControl = 0;
  eLuxScale luxScale = kLuxScaleLog2;
  std::array<LuxTable, TONE_CURVE_PARAM_COUNT> luxTables{};
  std::array<LuxBias, TONE_CURVE_PARAM_COUNT> luxBiases{};
  std::array<uint32_t, kBins> colourSums{};
  std::array<uint16_t, 257> encodingTable{};
  Curve target{};
};

/// What the front-end statistics' pixel filters are selected for.
enum e3AControlPixelFilterUsage : uint32_t {};
/// The nine pixel-filter selections of the front-end statistics, the same for every channel and
/// usage: eight for exposure and white balance, then the tiles'.
const sCFEStatPixelFilterSelect* GetPixelFilterSeletionConfig(unsigned long channel,
                                                              e3AControlPixelFilterUsage usage);
