// The blur metric's two records: the working context, which the blur-metric filter fills per frame,
// the metric reads and writes, the host receives for a remote measurement and the filter writes to
// context files; and the result, which the filter posts to the focus filter of its channel and
// which the context carries at `output`. Both layouts are fixed because the host reads and writes
// them: every field is little-endian and unaligned, the work area is raw bytes that the metric
// views as 16-bit samples at the offsets of `work_area`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace q6isp::wire {

namespace BlurM {

using base::Le;

/// Focus objects of the metric; the records have room for four, the last never measured.
enum Object : uint32_t { kDefault = 0, kFace = 1, kTouch = 2, kOther = 3 };
inline constexpr size_t kObjects = 4;
inline constexpr size_t kLevels = 3;
inline constexpr size_t kMaxTilesPerObject = 16;
inline constexpr size_t kWindows = 16;
inline constexpr uint32_t kContextVersion = 1;

/// Where an object's tiles lie on one pyramid level (coordinates in that level's pixels).
struct LevelParams {
  Le<double> roiStartX[kObjects];
  Le<double> roiStartY[kObjects];
  Le<double> roiEndX[kObjects];
  Le<double> roiEndY[kObjects];
  Le<double> roiWidth[kObjects];
  Le<double> roiHeight[kObjects];
  Le<double> AFTile_subWinWidth[kObjects];   ///< Nominal tile width.
  Le<double> AFTile_subWinHeight[kObjects];  ///< Nominal tile height.
  Le<double> tileGridWidth[kObjects];        ///< Tiles across: 5, 1, 4.
  Le<double> tileGridHeight[kObjects];       ///< Tiles down: 3, 1, 4.
  Le<int32_t> AFTile_TileNumX[kObjects];     ///< Columns actually laid out.
  Le<int32_t> AFTile_TileNumY[kObjects];
  Le<double> AFTile_subWinWidthNearestPow2[kObjects];  ///< Processed tile width, at most 256.
  Le<double> AFTile_subWinHeightNearestPow2[kObjects];
  struct TileStarts {
    Le<double> AFTile_TileStartX[kMaxTilesPerObject];  ///< Left edge of column i.
    Le<double> AFTile_TileStartY[kMaxTilesPerObject];  ///< Top edge of row j.
  } tiles[kObjects];
  Le<int32_t> objectValid[kObjects];  ///< 1 when the object is measured.
  Le<float> blurTh[kObjects];         ///< Edge threshold of the object.
};
static_assert(sizeof(LevelParams) == 1472);
static_assert(offsetof(LevelParams, roiStartY) == 0x020 &&
              offsetof(LevelParams, roiEndX) == 0x040 && offsetof(LevelParams, roiEndY) == 0x060 &&
              offsetof(LevelParams, roiWidth) == 0x080 &&
              offsetof(LevelParams, roiHeight) == 0x0A0 &&
              offsetof(LevelParams, AFTile_subWinWidth) == 0x0C0 &&
              offsetof(LevelParams, AFTile_subWinHeight) == 0x0E0 &&
              offsetof(LevelParams, tileGridWidth) == 0x100 &&
              offsetof(LevelParams, tileGridHeight) == 0x120 &&
              offsetof(LevelParams, AFTile_TileNumX) == 0x140 &&
              offsetof(LevelParams, AFTile_TileNumY) == 0x150 &&
              offsetof(LevelParams, AFTile_subWinWidthNearestPow2) == 0x160 &&
              offsetof(LevelParams, AFTile_subWinHeightNearestPow2) == 0x180 &&
              offsetof(LevelParams, tiles) == 0x1A0 && sizeof(LevelParams::TileStarts) == 0x100 &&
              offsetof(LevelParams::TileStarts, AFTile_TileStartY) == 0x80 &&
              offsetof(LevelParams, objectValid) == 0x5A0 &&
              offsetof(LevelParams, blurTh) == 0x5B0);

/// The per-frame header fields that the output repeats (context 0x11EC, output 0x154C).
struct FrameCopy {
  Le<int16_t> channel;
  std::byte unused2[2];
  Le<uint32_t> frameNumber;
  Le<uint16_t> POS;
  Le<uint16_t> lensUpdate;
  Le<uint16_t> LUX;
  Le<uint16_t> isDEFAULT;
  Le<uint16_t> isFD;
  Le<uint16_t> isTTF;
};
static_assert(sizeof(FrameCopy) == 20 && offsetof(FrameCopy, frameNumber) == 4 &&
              offsetof(FrameCopy, POS) == 8 && offsetof(FrameCopy, LUX) == 12 &&
              offsetof(FrameCopy, isDEFAULT) == 14);

/// What the preparation laid out and the metric ran with (context 0x00A0, output 0x0400).
struct Layout {
  LevelParams levelParams[kLevels];
  uint8_t useLevel;  ///< The pyramid level, 0 to 2, that the metric runs on.
  std::byte unused4417[3];
  Le<float> blurThSlope;   ///< Of the lux-dependent edge threshold.
  Le<float> blurThOffset;  ///< Of the lux-dependent edge threshold.
  FrameCopy frame;
};
static_assert(sizeof(Layout) == 4448 && offsetof(Layout, useLevel) == 0x1140 &&
              offsetof(Layout, blurThSlope) == 0x1144 && offsetof(Layout, frame) == 0x114C);

}  // namespace BlurM

/// The host's properties of a channel's blur-metric filter (32-bit values).
enum eBlurMProperty : uint32_t {
  ISP_PROPERTY_BLURM_WRITE = 0x6701,     ///< Frames whose inputs and context go to host files.
  ISP_PROPERTY_BLURM_LOG = 0x6702,       ///< Debug-print mask; bit 0 prints.
  ISP_PROPERTY_BLURM_RPC_MODE = 0x6703,  ///< 0 local, 1 remote and waited for, 2 remote answered.
};
/// The request of the back channel that has the host run the metric on a context.
inline constexpr uint32_t kBlurMRemoteRequest = 18;

/// The metric's result for one frame: the payload of every blur-metric output buffer.
struct sBlurMOutput {
  enum Metric : uint32_t { kSharpnessL1 = 0, kSharpnessL2 = 1, kBlurConf = 2, kBlurExtent = 3 };
  static constexpr size_t kMetrics = 4;

  /// Tile t (row by row in its object's grid), metric m, object k; 0 where nothing was measured.
  base::Le<float> tileScores[BlurM::kMaxTilesPerObject][kMetrics][BlurM::kObjects];
  BlurM::Layout layout;  ///< As the context held it when the metric started.
};
static_assert(sizeof(sBlurMOutput) == 5472 && offsetof(sBlurMOutput, layout) == 0x0400);
static_assert(offsetof(sBlurMOutput, layout) + offsetof(BlurM::Layout, useLevel) == 0x1540 &&
              offsetof(sBlurMOutput, layout) + offsetof(BlurM::Layout, blurThSlope) == 0x1544 &&
              offsetof(sBlurMOutput, layout) + offsetof(BlurM::Layout, frame) == 0x154C &&
              offsetof(sBlurMOutput, layout) + offsetof(BlurM::Layout, frame) +
                      offsetof(BlurM::FrameCopy, frameNumber) ==
                  0x1550 &&
              offsetof(sBlurMOutput, layout) + offsetof(BlurM::Layout, frame) +
                      offsetof(BlurM::FrameCopy, isDEFAULT) ==
                  0x155A);

namespace BlurM {

/// One pyramid level as the context describes it to the metric.
struct Input {
  uint8_t level;
  std::byte unused1[3];
  Le<uint32_t> width;
  Le<uint32_t> height;
  Le<uint32_t> size;    ///< Bytes.
  Le<uint32_t> stride;  ///< Bytes.
};
static_assert(sizeof(Input) == 20 && offsetof(Input, width) == 4 && offsetof(Input, stride) == 16);

/// Offsets within the context of the metric's work arrays; 16-bit samples unless stated.
namespace work_area {
inline constexpr size_t kBegin = 0x027AC;
/// 32,768 samples for the transform's horizontal low band: the never-used first 32 KiB and the
/// deviations, which are needed only after the transform. (0x127B4 is left unused: it holds
/// 16,384.)
inline constexpr size_t kLowScratch = 0x027AC;
inline constexpr size_t kDeviations = 0x0A7AC;        ///< 16,384: noise-estimate scratch.
inline constexpr size_t kWindowScratch = 0x127AC;     ///< 4: one edge-maxima window.
inline constexpr size_t kHighScratch = 0x1A7B4;       ///< 32,768: horizontal high + 8-bit tile.
inline constexpr size_t kTile8 = 0x227B4;             ///< 65,536 bytes: the tile's luma.
inline constexpr size_t kTile16 = 0x327B4;            ///< 65,536: the tile, luma x 16.
inline constexpr size_t kLevel1Bands = 0x527B4;       ///< a, h, v, d: 16,384 each.
inline constexpr size_t kLevel1Band = 0x8000;         ///< Bytes from one band to the next.
inline constexpr size_t kEmap1 = 0x727B4;             ///< 16,384.
inline constexpr size_t kEmap1Thresholded = 0x7A7B4;  ///< 16,384.
inline constexpr size_t kEmax1 = 0x827B4;             ///< 4,096.
inline constexpr size_t kLevel2Bands = 0x847B4;       ///< a, h, v, d: 4,096 each.
inline constexpr size_t kLevel2Band = 0x2000;
inline constexpr size_t kEmap2 = 0x8C7B4;  ///< 4,096.
inline constexpr size_t kEmax2 = 0x8E7B4;  ///< 4,096: level-2 map after the noise threshold.
inline constexpr size_t kEnd = 0x907B4;
}  // namespace work_area

/// The metric's working record, one per blur-metric filter.
struct Context {
  Le<uint32_t> version;  ///< 1; the metric refuses any other.
  Le<uint32_t> word4;    ///< 1, set by the preparation and read by nobody.
  Le<int32_t> result;    ///< -1 prepared, 0 measured, 1 version refused.
  Le<uint16_t> channel;
  std::byte unused14[2];
  Le<uint32_t> frameNumber;
  Le<uint16_t> POS;         ///< Lens position.
  Le<uint16_t> lensUpdate;  ///< Set with the lens position by lens control.
  Le<uint16_t> LUX;
  Le<uint16_t> sx[kWindows];  ///< AF window left edges, thousandths of the image width.
  Le<uint16_t> sy[kWindows];  ///< Top edges, thousandths of the height.
  Le<uint16_t> w[kWindows];
  Le<uint16_t> h[kWindows];
  Le<uint16_t> isDEFAULT;
  Le<uint16_t> isFD;   ///< A face region is given (window 0).
  Le<uint16_t> isTTF;  ///< A touch region is given (windows 0 to 15).
  Layout layout;
  uint8_t logMask;  ///< Bit 0: debug prints.
  std::byte unused4609[3];
  Le<uint32_t> inputCount;  ///< 3.
  Input inputs[kLevels];
  Le<uint32_t> imageWidth;
  Le<uint32_t> imageHeight;
  sBlurMOutput output;
  std::byte buffers[work_area::kEnd - work_area::kBegin];
};
static_assert(sizeof(Context) == 591796);
static_assert(offsetof(Context, word4) == 0x0004 && offsetof(Context, result) == 0x0008 &&
              offsetof(Context, channel) == 0x000C && offsetof(Context, frameNumber) == 0x0010 &&
              offsetof(Context, POS) == 0x0014 && offsetof(Context, lensUpdate) == 0x0016 &&
              offsetof(Context, LUX) == 0x0018 && offsetof(Context, sx) == 0x001A &&
              offsetof(Context, sy) == 0x003A && offsetof(Context, w) == 0x005A &&
              offsetof(Context, h) == 0x007A && offsetof(Context, isDEFAULT) == 0x009A &&
              offsetof(Context, isFD) == 0x009C && offsetof(Context, isTTF) == 0x009E &&
              offsetof(Context, layout) == 0x00A0);
static_assert(
    offsetof(Context, layout) + offsetof(Layout, useLevel) == 0x11E0 &&
    offsetof(Context, layout) + offsetof(Layout, blurThSlope) == 0x11E4 &&
    offsetof(Context, layout) + offsetof(Layout, blurThOffset) == 0x11E8 &&
    offsetof(Context, layout) + offsetof(Layout, frame) == 0x11EC &&
    offsetof(Context, layout) + offsetof(Layout, frame) + offsetof(FrameCopy, frameNumber) ==
        0x11F0 &&
    offsetof(Context, layout) + offsetof(Layout, frame) + offsetof(FrameCopy, POS) == 0x11F4 &&
    offsetof(Context, layout) + offsetof(Layout, frame) + offsetof(FrameCopy, LUX) == 0x11F8 &&
    offsetof(Context, layout) + offsetof(Layout, frame) + offsetof(FrameCopy, isDEFAULT) == 0x11FA);
static_assert(offsetof(Context, logMask) == 0x1200 && offsetof(Context, inputCount) == 0x1204 &&
              offsetof(Context, inputs) == 0x1208 && offsetof(Context, imageWidth) == 0x1244 &&
              offsetof(Context, imageHeight) == 0x1248 && offsetof(Context, output) == 0x124C &&
              offsetof(Context, buffers) == work_area::kBegin);
static_assert(sizeof(Context::buffers) == 581640);

}  // namespace BlurM

}  // namespace q6isp::wire
