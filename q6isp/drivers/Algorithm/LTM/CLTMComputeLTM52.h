// The local tone-mapping engine: from one frame's input record and switches it computes 48 local
// tone curves on the 8 × 6 block grid, their mean, the global look-up table, the RGB tone curve,
// the spatial colour matrices, gains and validity flags. It knows nothing of the hardware; the
// driver (CLTMDrvLTM52) fills its input and converts its output.
//
// The display model is built once; `localLuminance` and `localLevel` carry over between frames;
// everything else is per frame. Nothing is allocated while a frame is processed.
#pragma once

#include <array>
#include <cstdint>

#include "q6isp/drivers/Algorithm/LTM/ltm_records.h"

namespace q6isp {

/// Smoothing of the local curves across the block grid.
class CNeonAccelerate {
 public:
  /// `passes` passes of the kernel (1, w, 1) / (w + 2) along each row, then each column, of a
  /// grid of `rows` × `columns` curves of `points` values (at most 8 × 8); curve ends stay.
  static void levelSmooth(float* curves, int rows, int columns, int points, float weight,
                          int passes);
};

class CLTMComputeLTM52 {
 public:
  static constexpr size_t kScratchVectors = 4;

  /// The driver names it after itself with "LTM52Compute"; the engine keeps nothing of the name.
  explicit CLTMComputeLTM52(const char* name);
  virtual ~CLTMComputeLTM52() = default;
  CLTMComputeLTM52(const CLTMComputeLTM52&) = delete;
  CLTMComputeLTM52& operator=(const CLTMComputeLTM52&) = delete;

  /// Builds the display model; always 0.
  int32_t Init();
  /// Per-frame state and scratch cleared; the display model and the block history stay. 0.
  int32_t Reset();
  int32_t initializePerFrameBuffers();
  /// One frame into `output`, which the caller hands in cleared.
  void Process(const sLtmComputeInput* input, const sLtmComputeMeta* meta,
               sLtmComputeOutput* output);

  /// The block geometry of a W × H image.
  static sLtmBlockLayout GetLTMBlockSize(uint32_t width, uint32_t height);

  /// The frame pass: local curves, mean, global table, RGB curve, gains.
  void calculateSpatialLTC(const sLtmComputeInput* input, const sLtmComputeMeta* meta,
                           sLtmComputeOutput* output);
  /// The per-block spatial colour matrices.
  void calculateSpatialCCM(const sLtmComputeInput* input, const sLtmComputeMeta* meta,
                           sLtmComputeOutput* output);

  // The measuring stages: display, local luminances, scene, highlight and flare models.
  void calculateDisplayModel(float range, float offset, const float* histogram, float* model) const;
  void calculateLocalLuminance(const sLtmComputeInput* input, const sLtmComputeMeta* meta);
  /// `passes` passes of the 3-tap kernel over the middle of `n` values (at most 257).
  void smoothHistogramMiddle(const float* source, float* destination, size_t n, const float* kernel,
                             int passes, bool weightedEnds);
  void calculateThumbnailLuma0(const sLtmComputeInput* input, const float* kernel, float* curve);
  void calculateSceneModel(float scale, float offset, float step, float gain, float clampedGain,
                           float strength, bool extendedRange, const sLtmComputeInput* input,
                           const float* luma0, float* contrast, float* slope, float* levels,
                           float* responses);
  void calculateHighlightSceneModel(float luminance, float weight, float strength, float gain,
                                    float unclipped, float* contrast, float* highlight);
  /// The flare level in 64ths of full scale, its ratio and the histogram's 99th percentile.
  void calculateSceneFlare(const float* inputs, const float* histograms, size_t bins,
                           const int* selection, float threshold, float cap, float* flare,
                           float* ratio, float* percentile);

  // Tone allocation.
  /// Fills `output` from `initial` toward `target` under the weighted `budget`.
  void scaleToFitRange(float* output, const float* target, const float* initial,
                       const float* weights, size_t n, float budget);
  /// The slopes (and the curve) of 64 intervals from a histogram under the perceptual budget.
  void allocateTone(float* curve, float* slopes, const float* histogram, const float* cap,
                    const float* floorShape, const float* weights, const float* kernel,
                    const float* inverseDisplay, float base, float darkLevel, float exponent,
                    float gain, float flareStrength, bool map);
  void calculateGlobalLUTandModifySceneModels(const sLtmComputeInput* input, const float*,
                                              const float*, float clampedGain, float exponent,
                                              float flareStrength, bool extendedRange,
                                              sLtmComputeOutput* output, float* contrast,
                                              const float* slope, float* highlight);

  /// `result` = `source` reshaped about the pivot x0 by strength s: linear above the pivot,
  /// quadratic through 0 below it.
  static void makeScaleGTC(float* result, const float* source, float x0, float s);
  /// The RGB tone curve from the global table, the local curves at the flare level a (in 64ths),
  /// the flare F and its ratio R, shaped by two fixed curves, BT.709-encoded; the global table is
  /// remapped into the same domain.
  void generateRGBToneCurve(sLtmComputeOutput* output, float a, float flare, float, float ratio,
                            float, float gamma);
  /// Both curves moved through the HLG pre-curve, the RGB curve HLG-encoded.
  void modifyGlobalCurvesForHLGEncoding(sLtmComputeOutput* output);

  /// M × diag(red, 1, blue) × M⁻¹, through the reciprocal of the determinant, unchecked.
  void ccmWithNewWhitePoint(float* result, const float* matrix, float red, float blue) const;

  float displayPeakGet() const { return displayPeak; }
  const std::array<float, ltm_grid::kLocalPoints>& displayModelGet() const { return displayModel; }
  const std::array<float, ltm_grid::kLocalPoints>& inverseDisplayModelGet() const {
    return inverseDisplayModel;
  }

 private:
  using Local = std::array<float, ltm_grid::kLocalPoints>;

  /// The flare estimate of a frame: its level in 64ths, the flare and its ratio.
  struct Flare {
    float flare = 0;
    float ratio = 0;
    float level = 0;
  };
  // The frame pass's steps.
  void SetGains(const sLtmComputeInput& input, bool extendedRange);
  Flare EstimateFlare(const sLtmComputeInput& input, bool extendedRange);
  void ModelHighlights(const sLtmComputeInput& input, float c, bool extendedRange);
  void AllocateCurves(const sLtmComputeInput& input, const sLtmComputeMeta& meta,
                      sLtmComputeOutput& output, float flareStrength);
  static void SetOutputGain(const sLtmComputeInput& input, const sLtmComputeMeta& meta,
                            sLtmComputeOutput& output);

  /// Identity curves and tables, as the bypass of the frame pass writes them.
  static void WriteIdentity(const sLtmComputeMeta& meta, sLtmComputeOutput& output);

  // Fixed at construction.
  Local displayModel{};
  Local inverseDisplayModel{};
  float displayPeak = 0;
  // Per block, kept between frames.
  std::array<float, ltm_grid::kBlocks> localLuminance{};
  std::array<float, ltm_grid::kBlocks> localLevel{};
  // Per-frame working arrays.
  Local luma0Curve{};
  Local sceneContrast{};
  Local sceneSlope{};
  Local highlightModel{};
  Local unclippedMask{};
  Local flareMask{};
  Local globalSlopes{};
  std::array<float, 17> modelLevels{};
  std::array<float, 17> modelResponse{};
  // Per-frame scalars.
  float frameLuminance = 0;
  float frameLevel = 0;
  float totalGain = 1;
  float clampedGain = 1;
  float exposureStrength = 1;
  float exposureWeight = 1;
  float adaptationLevel = 100;
  float toneExponent = 0;
  std::array<float, 3> smoothKernel{};
  std::array<float, 9> whitePointCcm{};
  float lutGamma = 1;
  // Scratch of the stages.
  std::array<std::array<float, ltm_grid::kGlobalPoints>, kScratchVectors> scratch{};
  std::array<uint8_t, kScratchVectors> scratchInUse{};
};

}  // namespace q6isp
