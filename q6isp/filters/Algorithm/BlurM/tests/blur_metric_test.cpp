// Tile layout, preparation and the measurement's guards, against values worked out by hand.
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/Algorithm/BlurM/BlurM.h"
#include "q6isp/filters/Algorithm/BlurM/blur_kernels.h"

namespace q6isp::BlurM {
namespace {

using wire::BlurM::kDefault;
using wire::BlurM::kFace;
using wire::BlurM::kTouch;

TEST(BlurMetricLayout, TilesAreCentredAtTheProcessedSize) {
  struct Case {
    double level, start, end, nominal;
    int32_t count;
    double processed;
    double starts[5];
  };
  const Case cases[] = {
      // Nominal 50: processed 64, each tile 7 before its nominal place.
      {1000, 100, 350, 50, 5, 64, {93, 143, 193, 243, 293}},
      // Odd nominal sizes become even; starts are clamped into the level at both ends.
      {320, 3, 320, 51, 5, 64, {0, 46, 96, 146, 196}},
      {320, 250, 320, 50, 2, 64, {243, 256}},
  };
  for (const Case& c : cases) {
    TileLayout tiles{.subWinWidth = c.nominal, .subWinHeight = 2};
    createROI(c.level, 100, c.start, 0, c.end, 10, 5, 1, tiles, 0);
    EXPECT_EQ(tiles.subWinWidthNearestPow2, c.processed);
    ASSERT_EQ(tiles.tileNumX, c.count) << c.start;
    for (int32_t i = 0; i < c.count; ++i) EXPECT_EQ(tiles.tileStartX[i], c.starts[i]) << i;
  }
}

TEST(BlurMetricLayout, ATileLargerThanItsLevelStartsAtZero) {
  // A 200 x 200 face on a 320 x 240 level is processed at 256 x 256: the row start would be
  // 240 - 256 = -16.
  TileLayout tiles{.subWinWidth = 200, .subWinHeight = 200};
  createROI(320, 240, 32, 12, 232, 212, 1, 1, tiles, 0);
  ASSERT_EQ(tiles.tileNumY, 1);
  EXPECT_EQ(tiles.subWinHeightNearestPow2, 256);
  EXPECT_EQ(tiles.tileStartY[0], 0);
  EXPECT_EQ(tiles.tileStartX[0], 4);  // 32 - 28, which fits.
}

class BlurMetricPrepare : public ::testing::Test {
 protected:
  void SetLevels(std::initializer_list<std::pair<uint32_t, uint32_t>> sizes) {
    size_t l = 0;
    for (auto [width, height] : sizes) {
      context->inputs[l].width = width;
      context->inputs[l].height = height;
      ++l;
    }
  }
  const LevelParams& Level(size_t l) const { return context->layout.levelParams[l]; }

  std::unique_ptr<Context> context = std::make_unique<Context>();
};

TEST_F(BlurMetricPrepare, LevelInUseFollowsTheAreas) {
  struct Case {
    uint32_t w0, h0, w1, h1, w2, h2;
    uint8_t level;
  };
  const Case cases[] = {
      {2016, 1512, 1008, 756, 504, 378, 2},  // 190,512 px on level 2 is above 0.3 x 562,900.
      {2016, 1512, 1008, 756, 400, 400, 1},  // 160,000 is below.
      {2016, 1512, 500, 300, 250, 150, 0},   // Level 1 too small: level 0, large as it is.
      {400, 400, 800, 800, 800, 800, 0},     // Level 0 too small.
  };
  for (const Case& c : cases) {
    SetLevels({{c.w0, c.h0}, {c.w1, c.h1}, {c.w2, c.h2}});
    Prepare(context.get());
    EXPECT_EQ(context->layout.useLevel, c.level) << c.w2 << "x" << c.h2;
  }
}

TEST_F(BlurMetricPrepare, CentreRegionAndThresholds) {
  SetLevels({{2016, 1512}, {1008, 756}, {504, 378}});
  context->channel = 0;
  context->LUX = 100;
  context->frameNumber = 77;
  Prepare(context.get());
  EXPECT_EQ(context->version, 1u);
  EXPECT_EQ(context->result, -1);
  EXPECT_EQ(context->layout.frame.frameNumber, 77u);
  EXPECT_EQ(context->layout.frame.LUX, 100);
  const LevelParams& level = Level(2);
  // 504 x 0.45 x 0.5 = 113.4 and 378 x 0.56 x 0.5 = 105.84; width 277.2, height 166.32; tiles of
  // 55.44 -> 55, made even 54, processed 64 from 5 before their places.
  EXPECT_EQ(level.roiStartX[kDefault], 113);
  EXPECT_EQ(level.roiStartY[kDefault], 106);
  EXPECT_EQ(level.roiWidth[kDefault], 277);
  EXPECT_EQ(level.roiHeight[kDefault], 166);
  EXPECT_EQ(level.AFTile_subWinWidth[kDefault], 54);
  EXPECT_EQ(level.AFTile_TileNumX[kDefault], 5);
  EXPECT_EQ(level.AFTile_TileNumY[kDefault], 3);
  const double columns[] = {108, 162, 216, 270, 324};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(level.tiles[kDefault].AFTile_TileStartX[i], columns[i]);
  EXPECT_EQ(level.tiles[kDefault].AFTile_TileStartY[2], 209);
  // (5.326196 + 1.052176 x 100) x 2916 / 45982 = 7.0102: above channel 0's floor of 4.
  EXPECT_NEAR(level.blurTh[kDefault], 7.0102, 1e-3);
  EXPECT_EQ(level.objectValid[kFace], 0);
  EXPECT_EQ(level.objectValid[kTouch], 0);
}

TEST_F(BlurMetricPrepare, ChannelRulesOfTheThreshold) {
  struct Case {
    uint16_t channel, lux;
    float centre, face;
  };
  const Case cases[] = {
      {0, 5, 0.4F, 0.4F},           // Dark on channel 0.
      {0, 10, 4.0F, 0.5F},          // Model value 15.85 x 0.0634 = 1.005: below the floor.
      {1, 20, 0.15F, 0.15F},        // Dark on channel 1.
      {1, 100, 5.9485F, 0.2F},      // (0.95736754 x 100 - 1.9355838) x 0.063416.
      {2, 100, 7.0102F, 17.7900F},  // Other channels keep the model: 110.5438 x 7400 / 45982.
  };
  SetLevels({{2016, 1512}, {1008, 756}, {504, 378}});
  context->isFD = 1;
  context->sx[0] = 400;
  context->sy[0] = 400;
  context->w[0] = 200;
  context->h[0] = 200;
  for (const Case& c : cases) {
    context->channel = c.channel;
    context->LUX = c.lux;
    Prepare(context.get());
    EXPECT_NEAR(Level(2).blurTh[kDefault], c.centre, 1e-3) << c.channel << " " << c.lux;
    EXPECT_NEAR(Level(2).blurTh[kFace], c.face, 1e-3) << c.channel << " " << c.lux;
  }
}

TEST_F(BlurMetricPrepare, AFaceTooLargeForALevelIsNotMeasuredThere) {
  SetLevels({{2016, 1512}, {1008, 756}, {504, 378}});
  context->isFD = 1;
  context->sx[0] = 400;
  context->sy[0] = 400;
  context->w[0] = 200;
  context->h[0] = 200;
  Prepare(context.get());
  // Level 0: 403 x 303 = 122,109 pixels. Level 2: 101 x 75.
  EXPECT_EQ(Level(0).objectValid[kFace], 0);
  EXPECT_EQ(Level(0).roiWidth[kFace], 0);
  EXPECT_EQ(Level(0).objectValid[kDefault], 1);
  EXPECT_EQ(Level(2).objectValid[kFace], 1);
  EXPECT_EQ(Level(2).roiStartX[kFace], 201);
  EXPECT_EQ(Level(2).roiWidth[kFace], 101);
  EXPECT_EQ(Level(2).AFTile_TileNumX[kFace], 1);
}

TEST_F(BlurMetricPrepare, AnotherVersionIsRefused) {
  SetLevels({{640, 480}, {320, 240}, {160, 120}});
  Prepare(context.get());
  context->version = 2;
  std::memset(&context->output, 0x5A, sizeof context->output);
  const uint8_t* levels[3] = {};
  Process(context.get(), levels);
  EXPECT_EQ(context->result, 1);
  const auto* output = reinterpret_cast<const uint8_t*>(&context->output);
  for (size_t i = 0; i < sizeof context->output; ++i) ASSERT_EQ(output[i], 0x5A) << i;
}

/// A face whose processed tile is taller than the level: the rows below the level are 0, and
/// nothing outside the plane is read.
TEST_F(BlurMetricPrepare, ATileTallerThanItsLevelIsFilledWithZero) {
  auto faceScores = [this](uint32_t planeRows) {
    std::vector<uint8_t> plane(320 * planeRows, 0);
    for (uint32_t y = 0; y < 240; ++y) {
      for (uint32_t x = 0; x < 320; ++x) plane[y * 320 + x] = ((x / 3 + y / 3) % 2) * 200;
    }
    SetLevels({{320, planeRows}, {160, 120}, {80, 60}});
    context->inputs[0].stride = 320;
    context->inputs[0].size = static_cast<uint32_t>(plane.size());
    context->channel = 0;
    context->LUX = 100;
    context->isFD = 1;
    context->sx[0] = 100;  // 32 to 232: 200 wide.
    context->sy[0] = 0;    // The whole height.
    context->w[0] = 625;
    context->h[0] = 1000;
    Prepare(context.get());
    EXPECT_EQ(context->layout.useLevel, 0);
    EXPECT_EQ(Level(0).AFTile_subWinHeightNearestPow2[kFace], 256);
    EXPECT_EQ(Level(0).tiles[kFace].AFTile_TileStartY[0], 0);
    const uint8_t* levels[3] = {plane.data(), nullptr, nullptr};
    Process(context.get(), levels);
    EXPECT_EQ(context->result, 0);
    std::vector<float> scores;
    for (size_t m = 0; m < 4; ++m) scores.push_back(context->output.tileScores[0][m][kFace]);
    return scores;
  };
  const std::vector<float> inside = faceScores(240);
  // The same pixels in a plane of 256 rows, the last 16 of them 0.
  const std::vector<float> padded = faceScores(256);
  EXPECT_EQ(inside, padded);
  EXPECT_GT(inside[0], 0.0F);
}

// An 8-pixel checkerboard of a 4032 x 3024 image is a 1-pixel one on level 2 (504 x 378), the
// level in use. By hand, for luma 30 and 220 (samples 480 and 3520): the rows' low halves are all
// 480 + (3040 >> 1) = 2000 and their high halves +1520 and -1520, so h = v = 0 and d = -1520
// everywhere; the edge map is a constant 1520, which no value rises above, and the level-2 bands
// of the constant sum band are 0. Every tile: no edge, sharpness 0, blurConf 0, blurExtent 1.
TEST_F(BlurMetricPrepare, AOnePixelCheckerboardHasNoEdgeAboveItsMean) {
  constexpr uint32_t kW = 504, kH = 378;
  std::vector<uint8_t> plane(size_t{kW} * kH);
  for (uint32_t y = 0; y < kH; ++y) {
    for (uint32_t x = 0; x < kW; ++x) plane[y * kW + x] = (x + y) % 2 != 0 ? 220 : 30;
  }

  int16_t tile[16];
  for (int i = 0; i < 16; ++i) tile[i] = static_cast<int16_t>(16 * plane[(i / 4) * kW + i % 4]);
  int16_t a[4], h[4], v[4], d[4], low[8], high[8];
  hlwt2(tile, 4, 4, a, h, v, d, low, high, 0);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(a[i], 4000) << i;
    EXPECT_EQ(h[i], 0) << i;
    EXPECT_EQ(v[i], 0) << i;
    EXPECT_EQ(d[i], -1520) << i;
  }

  SetLevels({{2016, 1512}, {1008, 756}, {kW, kH}});
  context->inputs[2].stride = kW;
  context->inputs[2].size = static_cast<uint32_t>(plane.size());
  context->channel = 0;
  context->LUX = 120;
  Prepare(context.get());
  ASSERT_EQ(context->layout.useLevel, 2);
  ASSERT_EQ(Level(2).AFTile_TileNumX[kDefault] * Level(2).AFTile_TileNumY[kDefault], 15);
  const uint8_t* levels[3] = {nullptr, nullptr, plane.data()};
  Process(context.get(), levels);
  ASSERT_EQ(context->result, 0);
  for (size_t t = 0; t < 15; ++t) {
    const auto& scores = context->output.tileScores[t];
    EXPECT_EQ(scores[0][kDefault], 0.0F) << t;
    EXPECT_EQ(scores[1][kDefault], 0.0F) << t;
    EXPECT_EQ(scores[2][kDefault], 0.0F) << t;
    EXPECT_EQ(scores[3][kDefault], 1.0F) << t;
  }
}

}  // namespace
}  // namespace q6isp::BlurM
