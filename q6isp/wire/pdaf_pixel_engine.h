// The working record of the phase-detection pixel engine, `PDAF::PixelEngine::Context`: the
// geometry and parameters that the update set-up writes, the work areas of the pixel pass and its
// output. The firmware runs the pass on it locally, or hands the whole record to the host, which
// runs the same pass and writes the output back, so every offset here is binding on both sides.
//
// Little-endian; the record starts 4-byte aligned (at byte 512 of a cache-aligned update buffer),
// so 32-bit fields are aligned and the 64-bit sums of a cell, which fall on 4-byte boundaries, are
// stored as unaligned fields. Pad bytes carry no meaning.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace PDAF::PixelEngine {

/// The way the focus pixels reach the pass; the names are those of the logs.
enum class InputMode : uint32_t {
  kFpcAfe = 0,      ///< "FPC+AFE": a correction plane and an AF-engine plane.
  kFpcAfeDual = 1,  ///< "FPC+AFE-DUAL": two of each, one pair per unit.
  kAfe = 2,         ///< "AFE": one AF-engine plane.
  kAfeDual = 3,     ///< "AFE-DUAL": one AF-engine plane per unit.
  kShiftMap = 4,    ///< "SHIFTMAP": a plane of 16-bit phase shifts.
};
inline constexpr uint32_t kInputModeCount = 5;

/// Which implementation of the pass runs: 0 "SCALAR", 1 "NEON64".
inline constexpr uint32_t kEngineScalar = 0, kEngineVector = 1;

inline constexpr uint32_t kMaxTiles = 128;
inline constexpr uint32_t kBins = 14;
inline constexpr uint32_t kChannels = 4;
inline constexpr uint32_t kMaxCorrelationRecords = 512;
inline constexpr uint32_t kCorrelationGroups = 17;
inline constexpr uint32_t kMiniMapBytes = 6144;
inline constexpr uint32_t kScratchBytes = 32768;
inline constexpr uint32_t kFlarePercentiles = 5;
inline constexpr uint32_t kFlareLevels = 4;

/// {f32 x, f32 y}, as the curves of the blend model hold them.
struct CurvePoint {
  float x;
  float y;
};
static_assert(sizeof(CurvePoint) == 8);

/// The focus-pixel position of one extraction unit's part of the crop, in focus-grid cells.
struct Geometry {
  struct AFE {
    struct Unit {
      uint32_t width;         ///< Unit window width in cells.
      uint32_t height;        ///< Unit window height in cells.
      uint32_t x0;            ///< First cell column of the crop part.
      uint32_t y0;            ///< First cell row.
      uint32_t x1;            ///< End cell column (exclusive).
      uint32_t y1;            ///< End cell row (exclusive).
      int32_t phaseH;         ///< First horizontal phase (0, 1), -1 when none.
      int32_t phaseV;         ///< First vertical phase (2, 3), -1 when none.
      uint32_t passed;        ///< The caller's pass-through value: the AFE vertical mode.
      uint32_t fpcOffset;     ///< FPC stream start offset in bytes.
      uint32_t fpcPitchEven;  ///< FPC row width of the crop part's first row, bytes.
      uint32_t fpcPitchOdd;   ///< FPC row width of the next row, bytes.
    };
    Unit unit[2];
  };
  static_assert(sizeof(AFE) == 96 && offsetof(AFE::Unit, fpcOffset) == 36);

  uint32_t patternKind;
  int32_t unitsX;
  int32_t unitsY;
  int32_t tileUnitsX;
  int32_t tileUnitsY;
  uint16_t tilesX;
  uint16_t tilesY;
  AFE afe;
  /// The two correlation directions: 0 horizontal, 1 vertical.
  struct BandLayout {
    uint32_t bandsPerTile;
    uint32_t minBandUnits;
    uint32_t bandUnits[4];
    uint32_t bandCount;
    uint32_t unitsAlong;
    uint32_t step;
    uint32_t lastSample;
    uint32_t marginSamples;
    uint32_t usableSamples;
    uint32_t tileSamples;
    uint32_t tileColumns;
  } bands[2];
  uint16_t shiftMapX0;
  uint16_t shiftMapY0;
  uint16_t shiftMapX1;
  uint16_t shiftMapY1;
  uint16_t shiftMapStride;
  uint16_t shiftMapTileW;
  uint16_t shiftMapTileH;
  uint8_t pad102[2];
  uint16_t miniMapWidth;
  uint16_t miniMapHeight;
  uint16_t miniMapStride;
  uint8_t pad10A[2];
  int32_t miniMapX0;  ///< 8.8 fixed point, like the three below.
  int32_t miniMapY0;
  int32_t miniMapStepX;
  int32_t miniMapStepY;
};
using BandLayout = Geometry::BandLayout;
static_assert(sizeof(BandLayout) == 56);
// Offsets are the Context's, less the 12 bytes ahead of the geometry.
static_assert(sizeof(Geometry) == 272 && offsetof(Geometry, afe) == 0x024 - 12 &&
              offsetof(Geometry, bands) == 0x084 - 12 &&
              offsetof(Geometry, shiftMapX0) == 0x0F4 - 12 &&
              offsetof(Geometry, miniMapWidth) == 0x104 - 12 &&
              offsetof(Geometry, miniMapX0) == 0x10C - 12);

/// The parameters of one pass, as set-up writes them.
struct Params {
  /// Per extraction unit: the confidence test of its cell results.
  struct UnitCheck {
    uint8_t enable;
    uint8_t pad[3];
    uint32_t countDivisor;
    int32_t confidenceScale;  ///< 8.8 fixed point.
    uint32_t confidenceFloor;
    uint32_t minCount;
  };
  static_assert(sizeof(UnitCheck) == 20);

  /// How the focus-map estimate is blended into the cell estimate.
  struct BlendModel {
    uint8_t enable;
    uint8_t highGainVeto;
    uint8_t pad[2];
    CurvePoint confidenceCurve[8];
    CurvePoint nearerCurve[8];
    CurvePoint fartherCurve[8];
  };
  static_assert(sizeof(BlendModel) == 196);

  uint32_t lensPosition;
  float shiftOffset;
  float shiftGain;
  float defocusGain;
  uint32_t paramsVersion;
  int8_t phaseShift;
  uint8_t pad131[3];
  float noiseFloor;
  int32_t poolWindow[2];
  float blendGain;
  uint8_t objectRoi;
  uint8_t pad145;
  int16_t textureLimits[8];  ///< Four {level, threshold} pairs.
  uint8_t poolPreference;
  uint8_t pad157;
  uint8_t checkTexture;
  uint8_t pad159[3];
  uint8_t checkLensRange;
  uint8_t pad15D[3];
  int32_t lensMin;
  int32_t lensMax;
  UnitCheck unitCheck[2];
  uint8_t gainCheck;
  uint8_t pad191[3];
  float gainErrorLimit;
  float gainErrorLimitFlare;
  BlendModel blendModel;
  uint32_t focusMapEnable;
  int32_t shiftMin;
  int32_t shiftMax;
  uint32_t noiseSq;
  uint8_t satCheck;
  uint8_t pad271[3];
  uint32_t satLevel;
  uint16_t satMaxCount;
  uint8_t pad27A[2];
  uint8_t curveTest;
  uint8_t pad27D[3];
  float curveLimits[4];
  int16_t focusMapWindow;
  uint8_t pad292[2];
  uint32_t mergedContrastScale;
  uint8_t recordTest;
  uint8_t pad299[3];
  uint32_t recordMinContrast;
  float recordMinConfidence;
  uint32_t mergedContrastHigh;
  uint32_t mergedContrastLow;
  float mergedMinConfidence;
  uint32_t shiftMapEnable;
  uint8_t shiftMapOpt;
  uint8_t pad2B5[3];
  uint32_t shiftMapMinCount;
  uint32_t shiftMapKeepPercent;
  int16_t shiftMapBias;
  uint16_t shiftMapScale;  ///< In 1/32768 shift per sample step.
  uint16_t shiftMapWindow;
  uint8_t pad2C6[2];
  uint8_t miniMapValid;
  uint8_t miniMapMin;
  uint8_t miniMapMax;
  uint8_t miniMapData[kMiniMapBytes];
  uint8_t pad1ACB;
  uint8_t flareEnable;
  uint8_t flarePercentiles[kFlarePercentiles];
  uint8_t pad1AD2[2];
  float flareThresholds[kFlareLevels][kFlarePercentiles];
};
// Offsets are the Context's, less the 0x11C bytes ahead of the parameters.
static_assert(sizeof(Params) == 6664);
static_assert(offsetof(Params, phaseShift) == 0x130 - 0x11C &&
              offsetof(Params, poolWindow) == 0x138 - 0x11C &&
              offsetof(Params, textureLimits) == 0x146 - 0x11C &&
              offsetof(Params, poolPreference) == 0x156 - 0x11C &&
              offsetof(Params, checkLensRange) == 0x15C - 0x11C &&
              offsetof(Params, unitCheck) == 0x168 - 0x11C &&
              offsetof(Params, gainCheck) == 0x190 - 0x11C &&
              offsetof(Params, blendModel) == 0x19C - 0x11C &&
              offsetof(Params, focusMapEnable) == 0x260 - 0x11C &&
              offsetof(Params, satLevel) == 0x274 - 0x11C &&
              offsetof(Params, curveTest) == 0x27C - 0x11C &&
              offsetof(Params, curveLimits) == 0x280 - 0x11C &&
              offsetof(Params, focusMapWindow) == 0x290 - 0x11C &&
              offsetof(Params, recordTest) == 0x298 - 0x11C &&
              offsetof(Params, mergedMinConfidence) == 0x2AC - 0x11C &&
              offsetof(Params, shiftMapEnable) == 0x2B0 - 0x11C &&
              offsetof(Params, shiftMapBias) == 0x2C0 - 0x11C &&
              offsetof(Params, shiftMapWindow) == 0x2C4 - 0x11C &&
              offsetof(Params, miniMapValid) == 0x2C8 - 0x11C &&
              offsetof(Params, miniMapData) == 0x2CB - 0x11C &&
              offsetof(Params, flareEnable) == 0x1ACC - 0x11C &&
              offsetof(Params, flareThresholds) == 0x1AD4 - 0x11C);

/// {count, sumA, sumB} of one phase.
struct PhaseSum {
  uint32_t count;
  uint32_t sumA;
  uint32_t sumB;
};

/// The sums of one cell while its rows are accumulated.
struct CellAccumulator {
  struct Bin {
    base::Le<uint64_t> count;
    base::Le<uint64_t> magnitude;
    base::Le<uint64_t> phase;  ///< Signed after finalisation.
  };
  Bin bins[kBins];
  PhaseSum phases[kChannels];  ///< H0, H1, V0, V1.
  uint32_t sampleCount;
  base::Le<uint64_t> intensitySum;
  base::Le<uint64_t> intensitySquareSum;
};
static_assert(sizeof(CellAccumulator) == 404 && offsetof(CellAccumulator, phases) == 336 &&
              offsetof(CellAccumulator, intensitySum) == 388 &&
              offsetof(CellAccumulator, intensitySquareSum) == 396);

/// Phase sums by field, as the output and the gain-mismatch test read them.
struct ChannelSums {
  uint32_t count[kChannels];
  uint32_t sumA[kChannels];
  uint32_t sumB[kChannels];
};
static_assert(sizeof(ChannelSums) == 48);

/// One cell's histogram reduced to weights, strengths and defocus values.
struct ReducedCell {
  uint32_t binWeight[kBins];
  uint32_t binStrength[kBins];
  int32_t binDefocus[kBins];  ///< In 1/16 lens steps.
  uint8_t textured;           ///< A pooled record: the number of cells merged.
  uint8_t pad[3];
};
static_assert(sizeof(ReducedCell) == 172);

/// The normalised cross-correlation sums of one focus-map tile.
struct CorrelationRecord {
  struct Group {
    float sumL;
    float sumL2;
    float sumR;
    float sumLR;
    float sumR2;
  };
  Group groups[kCorrelationGroups];  ///< One per shift from `shiftMin` up.
  uint32_t sampleCount;
  float recordConfidence;
  float recordDisparity;
  uint32_t recordContrast;
  uint8_t recordValid;
  uint8_t pad[3];
};
static_assert(sizeof(CorrelationRecord) == 360 && offsetof(CorrelationRecord, sampleCount) == 340 &&
              offsetof(CorrelationRecord, recordValid) == 356);

/// One tile's shift-map histogram bin.
struct ShiftBin {
  uint32_t sum;
  uint32_t count;
};

/// The cell defocus estimate.
struct CellResult {
  uint32_t weight;
  uint32_t support;
  int32_t value;  ///< In 1/16 lens steps.
  uint8_t flag;   ///< The reduced record's texture flag.
  uint8_t unchanged[3];
};
static_assert(sizeof(CellResult) == 16);

namespace tile_flags {
inline constexpr uint8_t kUntextured = 1u << 0;
inline constexpr uint8_t kVetoed = 1u << 1;
inline constexpr uint8_t kLensRange = 1u << 2;
inline constexpr uint8_t kLowConfidence = 1u << 3;  ///< Focus and shift map: invalid.
inline constexpr uint8_t kGainMismatch = 1u << 4;
inline constexpr uint8_t kValid = 1u << 5;
inline constexpr uint8_t kUnit1 = 1u << 6;
inline constexpr uint8_t kFromMap = 1u << 7;
}  // namespace tile_flags

/// The two per-tile estimates: slot 0 from the cells (or the shift map), slot 1 from the focus map.
struct TileResult {
  struct CellSlot {
    uint32_t weight;
    uint32_t support;
    float defocus;
    float gainError;
    float blendWeight;
    uint8_t flags;
    uint8_t pad[3];
  };
  struct MapSlot {
    uint32_t confidence;  ///< Confidence x 1000.
    uint32_t contrast;
    float defocus;
    uint32_t zero[2];
    uint8_t flags;
    uint8_t pad[3];
  };
  CellSlot cell;
  MapSlot map;
  uint8_t miniMapLevel;
  uint8_t pad[3];
};
static_assert(sizeof(TileResult::CellSlot) == 24 && sizeof(TileResult::MapSlot) == 24);
static_assert(sizeof(TileResult) == 52 && offsetof(TileResult, map) == 24 &&
              offsetof(TileResult, miniMapLevel) == 48);

/// What the pass leaves for the channel; the host writes it in answer to a remote request.
struct Output {
  struct Flare {
    uint16_t count;
    uint8_t pad2[2];
    float samples[kMaxTiles];
    float percentileValues[kFlarePercentiles];
    uint8_t percentiles[kFlarePercentiles];
    uint8_t pad21D[3];
    uint8_t level;
    uint8_t pad221[3];
  };
  static_assert(sizeof(Flare) == 548 && offsetof(Flare, percentileValues) == 0x204 &&
                offsetof(Flare, level) == 0x220);

  uint32_t lensPosition;
  CellResult cellResults[2][kMaxTiles];
  ChannelSums channelSums[kMaxTiles];
  TileResult tiles[kMaxTiles];
  Flare flare;
};
static_assert(sizeof(Output) == 17448 && offsetof(Output, channelSums) == 0x1004 &&
              offsetof(Output, tiles) == 0x2804 && offsetof(Output, flare) == 0x4204);

/// One scratch buffer: offset from the scratch base, length and capacity in bytes.
struct ScratchBuffer {
  uint32_t offset;
  uint32_t length;
  uint32_t capacity;
};
/// The order of the scratch buffers.
enum ScratchIndex : uint32_t {
  kLeftProfile,
  kRightProfile,
  kSaturationCounts,
  kResampledLeft,
  kResampledRight,
  kScratchBuffers
};

struct Context {
  static constexpr uint32_t kGeometrySize = 272;

  uint32_t geometrySize;
  uint32_t inputMode;
  uint32_t engineImpl;
  Geometry geometry;
  Params params;
  CellAccumulator cells[kMaxTiles];
  CorrelationRecord tileCorr[2][kMaxCorrelationRecords];  ///< Horizontal, then vertical.
  ShiftBin shiftHist[kMaxTiles][kBins];
  ReducedCell reducedCells[kMaxTiles];
  ChannelSums channelSums[kMaxTiles];
  Output output;
  ScratchBuffer scratchLayout[kScratchBuffers];
  uint8_t pad76F88[4];
  uint16_t scratch[kScratchBytes / 2];
};
static_assert(sizeof(Context) == 520076 && alignof(Context) == 4);
static_assert(offsetof(Context, geometry) == 0x0000C && offsetof(Context, params) == 0x0011C &&
              offsetof(Context, cells) == 0x01B24 && offsetof(Context, tileCorr) == 0x0E524 &&
              offsetof(Context, tileCorr[1]) == 0x3B524 &&
              offsetof(Context, shiftHist) == 0x68524 &&
              offsetof(Context, reducedCells) == 0x6BD24 &&
              offsetof(Context, channelSums) == 0x71324 && offsetof(Context, output) == 0x72B24 &&
              offsetof(Context, scratchLayout) == 0x76F4C && offsetof(Context, scratch) == 0x76F8C);

}  // namespace PDAF::PixelEngine
