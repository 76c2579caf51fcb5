// The stream commands' arithmetic against values worked by hand: the present zoom of the outputs,
// the switch-over ratio by board, the scaler crop's statistics window, the raw-resize stride and
// the normalised modes; and the main-slave exposure ratio's choice.
#include "q6isp/controller/target/Q4/stream_math.h"

#include <gtest/gtest.h>

#include "q6isp/controller/target/Q8/exposure_ratio.h"

namespace {

using namespace q6isp::controller;
using q6isp::wire::sBTRect;

sBTRect Rect(int32_t x, int32_t y, uint32_t w, uint32_t h) {
  return {.x = x, .y = y, .width = w, .height = h};
}

bool Same(const sBTRect& a, const sBTRect& b) {
  return int32_t{a.x} == int32_t{b.x} && int32_t{a.y} == int32_t{b.y} &&
         uint32_t{a.width} == uint32_t{b.width} && uint32_t{a.height} == uint32_t{b.height};
}

TEST(StreamMath, PresentZoomUsesBackEndRatiosOnlyForTheLocalRawPool) {
  // A 2x front end: 4000 x 3000 at 1x, 2000 x 1500 now.
  const sBTRect fes1x = Rect(0, 0, 4000, 3000);
  const sBTRect fes = Rect(1000, 750, 2000, 1500);
  const sBTRect bes1x[2] = {Rect(0, 0, 2000, 1500), Rect(0, 0, 2000, 1500)};
  const sBTRect bes[2] = {Rect(429, 322, 1142, 856), Rect(0, 0, 2000, 1500)};
  const PresentZoom plain = CurrentZoom(fes1x, fes, bes1x, bes, false);
  EXPECT_EQ(plain.output0, 2048);
  EXPECT_EQ(plain.output1, 2048);
  // Back end: min(2,048,000 / 1142, 1,536,000 / 856) = 1793; (1793 x 2048 + 512) >> 10 = 3586.
  const PresentZoom local = CurrentZoom(fes1x, fes, bes1x, bes, true);
  EXPECT_EQ(local.output0, 3586);
  EXPECT_EQ(local.output1, 2048);
}

TEST(StreamMath, PresentZoomOfAnEmptyCropIsZero) {
  const sBTRect fes1x = Rect(0, 0, 4000, 3000);
  const sBTRect none[2] = {Rect(0, 0, 0, 0), Rect(0, 0, 0, 0)};
  const PresentZoom zoom = CurrentZoom(fes1x, Rect(0, 0, 0, 3000), none, none, true);
  EXPECT_EQ(zoom.output0, 0);
  EXPECT_EQ(zoom.output1, 0);
}

TEST(StreamMath, SwitchoverRatioByBoard) {
  constexpr uint16_t kTele = 2048;
  constexpr uint16_t kSecond = 1536;
  struct Case {
    uint32_t board;
    uint32_t channel;
    uint16_t ratio;
  };
  const Case cases[] = {
      {80, 0, kSecond},  {83, 1, 1024},   {175, 0, kSecond}, {175, 1, 1024},
      {172, 0, kSecond}, {173, 1, 3072},  // 1536 x 2048 >> 10
      {174, 0, 1024},    {174, 1, kTele}, {174, 2, 1024},    {172, 4, 1024},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SwitchoverRatio(c.board, c.channel, kTele, kSecond), c.ratio)
        << "board " << c.board << " channel " << c.channel;
  }
}

TEST(StreamMath, ScalerCropMapsToTheFrontEndInput) {
  const sBTRect fes = Rect(1000, 750, 2000, 1500);
  // x = 1000 + 2000 x 100 / 1000, y = 750 + 1500 x 50 / 750, and the sizes doubled.
  EXPECT_TRUE(
      Same(FesInputRect(Rect(100, 50, 400, 300), fes, 1000, 750, 0), Rect(1200, 850, 800, 600)));
  // Side by side: x and width are shifted.
  EXPECT_TRUE(
      Same(FesInputRect(Rect(100, 50, 400, 300), fes, 1000, 750, 1), Rect(2400, 850, 1600, 600)));
  // No FSCL output yet: every quotient is 0.
  EXPECT_TRUE(Same(FesInputRect(Rect(100, 50, 400, 300), fes, 0, 0, 0), Rect(1000, 750, 0, 0)));
}

TEST(StreamMath, StatisticsGridTakesWholeGroupsOfFourTiles) {
  const StatLayout layout{
      .marginLeft = 50, .marginTop = 100, .spanH = 900, .spanV = 800, .blockH = 16, .blockV = 12};
  // W = 720 -> 45 tiles -> 44; H = 480 -> 40 tiles.
  const StatGrid grid = StatisticsGrid(Rect(1200, 850, 800, 600), layout);
  EXPECT_EQ(grid.tilesH, 44);
  EXPECT_EQ(grid.tilesV, 40);
  EXPECT_TRUE(Same(grid.region, Rect(1240, 910, 704, 480)));
  StatLayout noBlocks = layout;
  noBlocks.blockH = 0;
  EXPECT_EQ(StatisticsGrid(Rect(1200, 850, 800, 600), noBlocks).tilesH, 0);
}

TEST(StreamMath, RawResizeOutput) {
  EXPECT_EQ(VisionRawStride(0, 100), 128u);
  EXPECT_EQ(VisionRawStride(1, 100), 256u);
  EXPECT_EQ(VisionRawStride(4, 64), 128u);
  EXPECT_EQ(VisionRawFormat(7), 4u);
  EXPECT_EQ(VisionRawFormat(3), 3u);
}

TEST(StreamMath, ModesAndIds) {
  EXPECT_EQ(NormalisedMode(2), 2u);
  EXPECT_EQ(NormalisedMode(1), 1u);
  EXPECT_EQ(NormalisedMode(5), 0u);
  EXPECT_EQ(VisionResizeId(3), 3u);
  EXPECT_EQ(VisionResizeId(4), 0u);
}

TEST(ExposureRatio, TheModuleRatioWinsWithinFifteenPercent) {
  // 0.9 is inverted to 1.111, within 15 % of 1.0.
  EXPECT_FLOAT_EQ(AppliedExposureRatio(1.0f, 0.9f), 1.0f / 0.9f);
  // 0.5 is inverted to 2.0, far from 1.0: the host's ratio stays.
  EXPECT_FLOAT_EQ(AppliedExposureRatio(1.0f, 0.5f), 1.0f);
  EXPECT_FLOAT_EQ(AppliedExposureRatio(1.5f, 0.0f), 1.5f);
  EXPECT_FLOAT_EQ(AppliedExposureRatio(1.0f, 1.2f), 1.0f);
}

}  // namespace
