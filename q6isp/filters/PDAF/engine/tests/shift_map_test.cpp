// The "SHIFTMAP" path: tile histograms of a plane of shift samples, pooled over 3 x 3 tiles with
// the tails cut, against values worked out here.
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PixelEngine.h"

namespace {

using PDAF::PixelEngine::Context;
namespace flags = PDAF::PixelEngine::tile_flags;

constexpr uint16_t kZero = 512, kInvalid = 0x3FFF;
constexpr uint32_t kTilesX = 4, kTilesY = 2, kTileSide = 4;
constexpr uint32_t kWidth = kTilesX * kTileSide, kHeight = kTilesY * kTileSide;

std::unique_ptr<Context> ShiftMapContext() {
  auto context = std::make_unique<Context>();
  std::memset(context.get(), 0, sizeof(Context));
  Context& c = *context;
  c.inputMode = 4;
  c.geometry.tilesX = kTilesX, c.geometry.tilesY = kTilesY;
  c.geometry.shiftMapX1 = kWidth, c.geometry.shiftMapY1 = kHeight;
  c.geometry.shiftMapStride = kWidth * 2;
  c.geometry.shiftMapTileW = kTileSide, c.geometry.shiftMapTileH = kTileSide;
  c.params.lensPosition = 77;
  c.params.shiftOffset = 0.15f, c.params.shiftGain = 2.5f, c.params.defocusGain = 3.7f;
  c.params.shiftMapEnable = 1;
  c.params.shiftMapKeepPercent = 85;
  c.params.shiftMapBias = -static_cast<int16_t>(kZero);
  c.params.shiftMapScale = 16384;  // Half a shift per sample step.
  c.params.shiftMapWindow = 3;
  return context;
}

TEST(ShiftMap, InvalidSamplesLeaveEveryTileInvalid) {
  auto c = ShiftMapContext();
  const std::vector<uint16_t> plane(kWidth * kHeight, kInvalid);
  PDAF::PixelEngine::Process_x1(plane.data(), *c);
  for (uint32_t t = 0; t < kTilesX * kTilesY; ++t) {
    const auto& slot = c->output.tiles[t].cell;
    EXPECT_EQ(slot.weight, 0u);
    EXPECT_EQ(slot.flags, flags::kFromMap | flags::kLowConfidence);
    EXPECT_FLOAT_EQ(slot.defocus, 3.7f * 2.5f * -0.15f);
  }
  EXPECT_EQ(c->output.lensPosition, 77u);
}

TEST(ShiftMap, PooledMeanOfTheKeptBins) {
  auto c = ShiftMapContext();
  // Every sample 40 steps above the zero level (bin 13), but tile (3, 1), which holds no valid one.
  std::vector<uint16_t> plane(kWidth * kHeight, kZero + 40);
  for (uint32_t y = 4; y < 8; ++y)
    for (uint32_t x = 12; x < 16; ++x) plane[y * kWidth + x] = kInvalid;
  PDAF::PixelEngine::Process_x1(plane.data(), *c);
  EXPECT_EQ(c->shiftHist[0][13].count, 16u);
  EXPECT_EQ(c->shiftHist[0][13].sum, 16u * (kZero + 40));
  const float expected = 3.7f * 2.5f * (-(16384.0f / 32768) * 40 - 0.15f);
  struct Case {
    uint32_t tile, samples;
  };
  // A corner pools 4 tiles, an edge tile 6; tile (2, 1) pools its 6 with the empty one.
  for (const Case k : {Case{0, 64}, Case{1, 96}, Case{6, 80}, Case{7, 48}}) {
    const auto& slot = c->output.tiles[k.tile].cell;
    EXPECT_EQ(slot.weight, k.samples) << k.tile;
    EXPECT_EQ(slot.support, 0x3FFFu);
    EXPECT_EQ(slot.flags, flags::kFromMap | flags::kValid);
    EXPECT_FLOAT_EQ(slot.defocus, expected);
  }
}

TEST(ShiftMap, BinsBySignAndBitLength) {
  auto c = ShiftMapContext();
  // Tile 0's first row: s = 0, 1, 2, 3; second row -1, -2, -3, -4 (zero level 512).
  std::vector<uint16_t> plane(kWidth * kHeight, kInvalid);
  const int32_t values[8] = {0, 1, 2, 3, -1, -2, -3, -4};
  for (uint32_t i = 0; i < 8; ++i) plane[(i / 4) * kWidth + i % 4] = uint16_t(kZero + values[i]);
  PDAF::PixelEngine::Process_x1(plane.data(), *c);
  const uint32_t counts[14] = {0, 0, 0, 0, 2, 1, 1, 1, 1, 2, 0, 0, 0, 0};
  for (uint32_t b = 0; b < 14; ++b) EXPECT_EQ(c->shiftHist[0][b].count, counts[b]) << b;
}

TEST(ShiftMap, DisabledLeavesTheTilesZero) {
  auto c = ShiftMapContext();
  c->params.shiftMapEnable = 0;
  const std::vector<uint16_t> plane(kWidth * kHeight, kZero);
  PDAF::PixelEngine::Process_x1(plane.data(), *c);
  EXPECT_EQ(c->output.tiles[0].cell.flags, 0u);
  EXPECT_EQ(c->output.lensPosition, 77u);
}

}  // namespace
