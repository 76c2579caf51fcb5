#include "q6isp/drivers/Algorithm/3A/Q8/ir_exposure_rules.h"

#include <array>

#include <gtest/gtest.h>

namespace q6isp::ae {
namespace {

TEST(SplitIrExposure, UnityGainBelowTheLimitAndGainAtIt) {
  struct Case {
    uint64_t eit256;
    uint32_t limit;
    IrSetting expected;
  } cases[] = {
      // A third of 7,200 µs: 2,400 µs at unity.
      {2'400 * 256, 16'666, {2'400, 256, 256}},
      // 28,800 µs against 20,000: the gain takes 1.44 (368.64 truncated).
      {28'800 * 256, 20'000, {20'000, 368, 256}},
      // Below the minimum of 1,000 µs the integration is raised to it.
      {39 * 256, 16'666, {1'000, 256, 256}},
      // The gain stops at the ceiling.
      {20'000 * 256 * 20, 20'000, {20'000, 4'096, 256}},
  };
  for (const Case& c : cases) {
    const IrSetting setting = SplitIrExposure(c.eit256, c.limit, 1'000, 4'096);
    EXPECT_EQ(setting.integrationUs, c.expected.integrationUs) << c.eit256;
    EXPECT_EQ(setting.analogGain, c.expected.analogGain) << c.eit256;
    EXPECT_EQ(setting.digitalGain, 256);
  }
}

TEST(HistogramPercentile90, FirstBinReachingNinetyPercent) {
  std::array<uint32_t, kIrHistogramBins> bins{};
  for (int bin = 0; bin < 10; ++bin) bins[bin] = 10;
  EXPECT_EQ(HistogramPercentile90(bins), 8);
  bins = {};
  bins[200] = 7;
  bins[255] = 3;
  EXPECT_EQ(HistogramPercentile90(bins), 255);  // 90 % of 10 is 9.
}

TEST(FaceTileAverage, WeighsEachTileByItsOverlap) {
  uint32_t tiles[16][32] = {};
  for (auto& row : tiles) {
    for (int column = 0; column < 32; ++column) row[column] = column * 10;
  }
  // The window of 1,536 x 1,088 pixels has tiles of 96 x 68. Two whole tiles of row 0.
  EXPECT_EQ(FaceTileAverage(tiles, {96, 0, 192, 68}, 0, 0, 1'536, 1'088), 15u);
  // From x = 120 (320 of 4,096) one tile wide: 192/256 of tile 1, 64/256 of tile 2.
  EXPECT_EQ(FaceTileAverage(tiles, {120, 0, 96, 68}, 0, 0, 1'536, 1'088), 12u);
  // The window offset moves the face; a face left of the window clips to 0.
  EXPECT_EQ(FaceTileAverage(tiles, {216, 0, 192, 68}, 120, 0, 1'536, 1'088), 15u);
  EXPECT_EQ(FaceTileAverage(tiles, {-500, 0, 96, 68}, 0, 0, 1'536, 1'088), 0u);
  // Nothing overlaps: 0 rather than a division by nothing.
  EXPECT_EQ(FaceTileAverage(tiles, {0, 0, 0, 0}, 0, 0, 1'536, 1'088), 0u);
  EXPECT_EQ(FaceTileAverage(tiles, {96, 0, 192, 68}, 0, 0, 0, 0), 0u);
}

}  // namespace
}  // namespace q6isp::ae
