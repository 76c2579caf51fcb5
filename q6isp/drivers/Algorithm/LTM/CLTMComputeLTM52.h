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

  /// M × diag(red, 1, blue) × M⁻¹, through the reciprocal of the determinant, unchecked.
  void ccmWithNewWhitePoint(float* result, const float* matrix, float red, float blue) const;

  float displayPeakGet() const { return displayPeak_; }

 private:
  using Local = std::array<float, ltm_grid::kLocalPoints>;

  /// Identity curves and tables, as the bypass of the frame pass writes them.
  static void WriteIdentity(const sLtmComputeMeta& meta, sLtmComputeOutput& output);

  // Fixed at construction.
  Local displayModel_{};
  Local inverseDisplayModel_{};
  float displayPeak_ = 0;
  // Per block, kept between frames.
  std::array<float, ltm_grid::kBlocks> localLuminance_{};
  std::array<float, ltm_grid::kBlocks> localLevel_{};
  // Per-frame working arrays.
  Local luma0Curve_{};
  Local sceneContrast_{};
  Local sceneSlope_{};
  Local highlightModel_{};
  Local unclippedMask_{};
  Local flareMask_{};
  Local globalSlopes_{};
  std::array<float, 17> modelLevels_{};
  std::array<float, 17> modelResponse_{};
  // Per-frame scalars.
  float frameLuminance_ = 0;
  float frameLevel_ = 0;
  float totalGain_ = 1;
  float clampedGain_ = 1;
  float exposureStrength_ = 1;
  float exposureWeight_ = 1;
  float adaptationLevel_ = 100;
  float toneExponent_ = 0;
  std::array<float, 3> smoothKernel_{};
  std::array<float, 9> whitePointCcm_{};
  float lutGamma_ = 1;
  // Scratch of the stages.
  std::array<std::array<float, ltm_grid::kGlobalPoints>, kScratchVectors> scratch_{};
  std::array<uint8_t, kScratchVectors> scratchInUse_{};
};

}  // namespace q6isp
