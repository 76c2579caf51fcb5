// The local tone-mapping engine's records: the input the driver fills from each frame's
// statistics and metadata, the switches of a frame, the engine's output, and the block geometry
// of an image size. Then what the driver keeps beside them: its per-frame summary, the filter bank
// of the temporal filters, the face data and the grid points of the motion remap.
//
// Grids are 8 columns by 6 rows of blocks, block = row × 8 + column; local curves have 65 points
// at k/64, global curves 257 at globalCurveInputs (i/256 to six decimals).
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/common/fd_records.h"
#include "q6isp/drivers/Algorithm/LTM/sLTMMetaDataBuffer.h"

namespace q6isp {

namespace ltm_grid {
inline constexpr size_t kLocalBins = 64;
inline constexpr size_t kGlobalHistograms = 4;
inline constexpr size_t kGlobalBins = 256;
inline constexpr size_t kMatrix = 9;
}  // namespace ltm_grid

struct sLtmComputeInput {
  float localHistograms[ltm_grid::kBlocks][ltm_grid::kLocalBins];
  float globalHistograms[ltm_grid::kGlobalHistograms][ltm_grid::kGlobalBins];
  float blockPeak[ltm_grid::kBlocks];
  float blockPeakLuma[ltm_grid::kBlocks];
  float thumbnailHistogram[ltm_grid::kLocalBins];
  float sceneHistogram[ltm_grid::kLocalBins];
  float thumbnailLumaSum[ltm_grid::kLocalBins];
  float sceneLux;
  float darkBinRatio;
  float unclippedFraction;
  float exposureRatio;
  float gainFactor1;
  float gainFactor2;
  float exposureLevel;
  float floorInput;
  float globalFlareWeight;
  float wbRatioRed;
  float wbRatioBlue;
  uint16_t gamutBoundaryRatio;
  float colorMatrix[ltm_grid::kMatrix];
  float ccmWeights[ltm_grid::kBlocks];
  float ccmStrength;
  uint64_t exposureIndex;
  float exposureProduct;
};

struct sLtmComputeMeta {
  uint8_t bypass;
  uint8_t spatialCcmEnable;
  uint8_t floorLevelEnable;
  uint8_t hlgEnable;
  uint8_t extendedRange;
  uint8_t auxCurveNeutral;
  int32_t smoothPasses;
  float smoothWeight;
};
static_assert(sizeof(sLtmComputeMeta) == 16 && offsetof(sLtmComputeMeta, smoothPasses) == 8);

/// Bits of `sLtmComputeOutput::validFlags`.
namespace ltm_valid {
inline constexpr uint8_t kAuxCurve = 1u << 0;
inline constexpr uint8_t kSpatialCcm = 1u << 1;
inline constexpr uint8_t kLocalCurves = 1u << 2;
inline constexpr uint8_t kGlobalLut = 1u << 3;
inline constexpr uint8_t kRgbToneCurve = 1u << 4;
/// The bits the driver and the filters carry over.
inline constexpr uint8_t kTables = 0x1F;
}  // namespace ltm_valid

struct sLtmComputeOutput {
  float localCurves[ltm_grid::kBlocks][ltm_grid::kLocalPoints];
  float meanLocalCurve[ltm_grid::kLocalPoints];
  float globalLut[ltm_grid::kGlobalPoints];
  float rgbToneCurve[ltm_grid::kGlobalPoints];
  float spatialCcm[ltm_grid::kBlocks][ltm_grid::kMatrixValues];
  float auxCurve[ltm_grid::kGlobalPoints];
  float floorLevel;
  uint64_t exposureIndex;
  float outputGain;
  float lutDivisor;
  uint8_t validFlags;  ///< ltm_valid.
};

/// The block geometry of an image size, GetLTMBlockSize's answer.
struct sLtmBlockLayout {
  uint32_t blockWidth, blockHeight;
  int32_t phaseX, phaseY;  ///< Grid start in block units, 16.16, minus half a block.
  uint16_t originX, originY;
  uint16_t endX, endY;
  uint16_t gridWidth, gridHeight;
  uint16_t columns, rows;
  uint16_t cellOriginX, cellOriginY, cellEndX, cellEndY, cellGridWidth, cellGridHeight;
  uint16_t cellColumns, cellRows;
  uint32_t cellWidth, cellHeight;
  uint16_t shiftedOriginX, shiftedOriginY;
  uint16_t shiftedEndX, shiftedEndY;
  uint16_t shiftedWidth, shiftedHeight;
  uint16_t firstBlockWidth, firstBlockHeight;
  uint16_t blockWidth16, blockHeight16;
  uint8_t countShift;
};
static_assert(offsetof(sLtmBlockLayout, originX) == 16 &&
              offsetof(sLtmBlockLayout, cellOriginX) == 32 &&
              offsetof(sLtmBlockLayout, cellWidth) == 48 &&
              offsetof(sLtmBlockLayout, shiftedOriginX) == 56 &&
              offsetof(sLtmBlockLayout, countShift) == 76);

/// Bits of `sLtmDriverMetaData::flags`.
namespace ltm_frame_flags {
inline constexpr uint8_t kHrOn = 1u << 0;
inline constexpr uint8_t kSpatialCcm = 1u << 1;
inline constexpr unsigned kChannelShift = 2;  ///< Bits 2 to 4.
inline constexpr uint8_t kChannelMask = 0x1C;
inline constexpr uint8_t kFloorLevel = 1u << 5;
inline constexpr uint8_t kMeanCurve = 1u << 6;  ///< Processing mode 2.
}  // namespace ltm_frame_flags

/// The per-frame summary that travels with a result into the output buffer.
struct sLtmDriverMetaData {
  uint32_t frameNumber;
  uint8_t flags;  ///< ltm_frame_flags.
  float hrFactor;
  float gainD;
  float ltmScale;
  uint8_t captureFlags;  ///< Bracketing bit 0, BC bits 1-3, flash bit 4, auxFlags bits 5-7.
};

/// The parameters of one frame's temporal filters: the weight of the previous state is
/// strength / 256.
struct sIIRFilterBank {
  uint16_t strength;
};

/// The last face-detection result the driver was given.
struct fdLTMMetaData {
  sCIspFDProcDescr descriptor;
  sCIspFDRect faces[kFDMaxFaces];
};

/// A position on the previous grid, in block units.
struct ltmGridpoint {
  float row;
  float column;
};

}  // namespace q6isp
