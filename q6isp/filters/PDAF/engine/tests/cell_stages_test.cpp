// The pass's last stages on hand-made records: slot 0 from each unit's cell results, the blend of
// the focus map into it, and the mini-map level of each tile.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PixelEngine.h"
#include "q6isp/filters/PDAF/engine/pass_stages.h"

namespace {

using PDAF::PixelEngine::Context;
using PDAF::PixelEngine::CurvePoint;
namespace flags = PDAF::PixelEngine::tile_flags;
namespace pass = PDAF::PixelEngine::pass;

// Zeroing the whole context leaves every option off, so each test switches on just what it
// examines. The lens maximum is set to the largest 32-bit signed value to keep the upper limit out
// of reach.
std::unique_ptr<Context> TwoByTwo() {
  auto context = std::make_unique<Context>();
  std::memset(context.get(), 0, sizeof(Context));
  context->geometry.patternKind = 1;
  context->geometry.tilesX = 2, context->geometry.tilesY = 2;
  context->params.lensPosition = 100;
  context->params.lensMax = 0x7FFFFFFF;
  return context;
}

// Both units have a result for each tile, and the expected weight of 30 and defocus of -5 can come
// from unit 1 alone. Cell values are in sixteenths, so -16 * 5 becomes -5.
TEST(CellStages, WithBothUnitsPooledAloneUnitOnesResultsStand) {
  auto c = TwoByTwo();
  c->params.poolWindow[0] = c->params.poolWindow[1] = 1;
  for (uint32_t i = 0; i < 4; ++i) {
    c->output.cellResults[0][i] = {10, 20, 16 * 3, 1, {}};
    c->output.cellResults[1][i] = {30, 40, -16 * 5, 1, {}};
  }
  pass::CellTileResults(*c, 0);
  for (uint32_t i = 0; i < 4; ++i) {
    const auto& slot = c->output.tiles[i].cell;
    EXPECT_EQ(slot.weight, 30u);
    EXPECT_FLOAT_EQ(slot.defocus, -5);
    EXPECT_EQ(slot.flags, flags::kUnit1 | flags::kValid);
  }
}

// A window of 3 does not fit in 2 x 2 tiles. The flags stay at the 0 set by TwoByTwo, which shows
// that the tiles get no rejection mark either.
TEST(CellStages, APoolingWindowLargerThanTheChunkWritesNoTile) {
  auto c = TwoByTwo();
  c->params.poolWindow[0] = 3;
  c->output.cellResults[0][0] = {10, 20, 16, 4, {}};
  pass::CellTileResults(*c, 0);
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(c->output.tiles[i].cell.flags, 0) << i;
}

// One result at index 0 with a window of 2 covers all four tiles. Its value 64 is a defocus of 4,
// which fills the empty tiles 0 and 3, replaces the 2 in tile 2 and leaves the 6 in tile 1.
TEST(CellStages, APooledResultFillsItsWindowByPreference) {
  auto c = TwoByTwo();
  c->params.poolWindow[0] = 2;
  c->params.objectRoi = 1;
  c->output.cellResults[0][0] = {10, 20, 16 * 4, 4, {}};
  c->output.tiles[1].cell = {1, 1, 6, 0, 0, flags::kValid, {}};  // Valid and farther: kept.
  c->output.tiles[2].cell = {1, 1, 2, 0, 0, flags::kValid, {}};  // Valid and nearer: taken.
  pass::CellTileResults(*c, 0);
  EXPECT_FLOAT_EQ(c->output.tiles[0].cell.defocus, 4);
  EXPECT_FLOAT_EQ(c->output.tiles[1].cell.defocus, 6);
  EXPECT_FLOAT_EQ(c->output.tiles[2].cell.defocus, 4);
  EXPECT_EQ(c->output.tiles[3].cell.flags, flags::kValid);
}

TEST(CellStages, LensRangeAndConfidenceMarks) {
  auto c = TwoByTwo();
  c->params.poolWindow[0] = 1;
  // The target is the lens position plus the defocus: 64 - 60 = 4, which does not exceed the
  // minimum of 5.
  c->params.checkLensRange = 1, c->params.lensMin = 5, c->params.lensPosition = 64;
  c->params.checkTexture = 1;
  c->output.cellResults[0][0] = {10, 20, -16 * 60, 1, {}};  // Target 4: at or below the minimum.
  c->output.cellResults[0][1] = {
      10, 20, -1100, 1, {}};  // Target -4, but below -1024 only the top counts.
  c->output.cellResults[0][2] = {10, 20, 0, 0, {}};  // Untextured.
  pass::CellTileResults(*c, 0);
  // The flags are compared whole, so a rejected tile must carry its reason and no kValid bit.
  EXPECT_EQ(c->output.tiles[0].cell.flags, flags::kLensRange);
  EXPECT_EQ(c->output.tiles[1].cell.flags, flags::kValid);
  EXPECT_EQ(c->output.tiles[2].cell.flags, flags::kUntextured);
}

// A curve with the same y at every point takes the interpolation out of the test: the expected
// weights do not depend on where the curve is read.
void Flat(CurvePoint (&curve)[8], float y) {
  for (uint32_t i = 0; i < 8; ++i) curve[i] = {static_cast<float>(i), y};
}

TEST(CellStages, BlendWeighsTheFocusMapIn) {
  auto c = TwoByTwo();
  c->params.focusMapEnable = 1;
  auto& model = c->params.blendModel;
  model.enable = 1;
  Flat(model.fartherCurve, 1);
  Flat(model.nearerCurve, 1);
  Flat(model.confidenceCurve, 0.25f);
  struct Case {
    float a, b, expected;
  };
  // Farther: ratio 2, weight 2 x 0.25; opposite signs and |a| <= 1 stay.
  const Case cases[4] = {{2, 4, 3}, {2, -4, 2}, {1, 4, 1}, {-4, -2, -4 * 0.5f - 2 * 0.5f}};
  // The first case moves 2 towards 4 with weight 0.5 and gives 3; the last moves -4 towards -2
  // with the same weight and gives -3.
  for (uint32_t i = 0; i < 4; ++i) {
    c->output.tiles[i].cell = {1, 1, cases[i].a, 0, 0, flags::kValid, {}};
    c->output.tiles[i].map = {900, 1000, cases[i].b, {}, flags::kFromMap | flags::kValid, {}};
  }
  pass::BlendFocusMap(*c);
  for (uint32_t i = 0; i < 4; ++i)
    EXPECT_FLOAT_EQ(c->output.tiles[i].cell.defocus, cases[i].expected) << i;
  EXPECT_FLOAT_EQ(c->output.tiles[0].cell.blendWeight, 0.5f);

  // At high gain a tile without a valid focus-map result loses its validity.
  model.highGainVeto = 1;
  // The map result now has no kValid bit. The second call works on slots that the first has
  // already blended, so just the flags are checked after it.
  c->output.tiles[0].map.flags = flags::kFromMap | flags::kLowConfidence;
  pass::BlendFocusMap(*c);
  EXPECT_EQ(c->output.tiles[0].cell.flags, flags::kVetoed);
}

TEST(CellStages, MiniMapLevels) {
  auto c = TwoByTwo();
  auto& g = c->geometry;
  auto& p = c->params;
  p.miniMapValid = 1;
  g.miniMapWidth = 4, g.miniMapHeight = 4, g.miniMapStride = 4;
  // Steps are in 1/256 of a map pixel: four pixels across two tiles make 2 * 256 per tile.
  g.miniMapStepX = g.miniMapStepY = 2 * 256;
  p.miniMapMin = 10, p.miniMapMax = 10;  // A range of 0 scales by 65536.
  // The left tiles see only 10, the minimum, and get level 0. The right ones see 11, where 1 *
  // 65536 >> 8 = 256 has to be held to 255.
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 4; ++x) p.miniMapData[y * 4 + x] = x < 2 ? 10 : 11;
  PDAF::PixelEngine::resampleMiniMap(*c);
  EXPECT_EQ(c->output.tiles[0].miniMapLevel, 0);
  EXPECT_EQ(c->output.tiles[1].miniMapLevel, 255);
  p.miniMapMax = 20;
  for (uint32_t i = 0; i < 16; ++i) p.miniMapData[i] = 15;
  PDAF::PixelEngine::resampleMiniMap(*c);
  // The reciprocal of the range is rounded: 65541 / 10 = 6554, then 5 * 6554 = 32770, and shifting
  // right by 8 gives 128. The map is uniform, so one tile is enough to check.
  EXPECT_EQ(c->output.tiles[3].miniMapLevel, ((15 - 10) * ((65536 + 5) / 10)) >> 8);
}

}  // namespace
