// The focus scene's shares and the AF results of the statistics block, read back by the
// consumers' offsets and judged against the closed form of the patches.
#include "rig/devices/camera/scene/af_statistics.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace rig::camera::scene {
namespace {

// Copies the bytes out because an offset need not be aligned for T. There is no bounds check, so
// the offset must leave sizeof(T) bytes in the block.
template <typename T>
T At(const std::vector<std::byte>& block, size_t offset) {
  T value;
  std::memcpy(&value, block.data() + offset, sizeof value);
  return value;
}

/// f_j of `pixels` pixels of one patch: N C^2 g exp(-(L - L*)^2 / (2 s^2)).
double Energy(double pixels, double contrast, double lens, double inFocus, double gain = 80,
              double spread = 40) {
  // The energy depends only on the distance from focus: with a spread of 40, a lens 30 away keeps
  // about 75% of the peak and one 80 away about 14%.
  const double d = lens - inFocus;
  return gain * pixels * contrast * contrast * std::exp(-d * d / (2 * spread * spread));
}

// Patches added later lie on top, so the shares come back in reverse order of adding. A region
// outside every patch has no shares at all.
TEST(FocusSceneTest, ARegionSeesTheUppermostPatchesByTheAreaTheyShow) {
  FocusScene scene;
  scene.Add({.area = {0, 0, 1, 1}, .inFocus = 90});
  scene.Add({.area = {0.5, 0, 1, 1}, .inFocus = 200});
  scene.Add({.area = {0.4, 0.4, 0.6, 0.6}, .inFocus = 10});
  struct Case {
    FrameRect region;
    std::vector<std::pair<double, double>> shares;  ///< {L*, fraction}, uppermost first.
  };
  const Case cases[] = {
      {{0, 0, 0.25, 1}, {{90, 1.0}}},
      // The small patch shows 0.04 of the region's 0.5, and hides as much of each half-plane.
      {{0.25, 0, 0.75, 1}, {{10, 0.08}, {200, 0.46}, {90, 0.46}}},
      // The small patch takes 0.04 of 0.25 x 0.25 = 0.0625, half from each half-plane.
      {{0.375, 0.375, 0.625, 0.625}, {{10, 0.64}, {200, 0.18}, {90, 0.18}}},
      {{1, 1, 2, 2}, {}},
  };
  for (const Case& c : cases) {
    const std::vector<FocusScene::Share> shares = scene.SharesOf(c.region);
    ASSERT_EQ(shares.size(), c.shares.size()) << c.region.x0;
    for (size_t i = 0; i < shares.size(); ++i) {
      EXPECT_EQ(shares[i].patch->inFocus, c.shares[i].first);
      EXPECT_NEAR(shares[i].fraction, c.shares[i].second, 1e-12);
    }
  }
  // All three patches cover the centre and the last one added wins; the second point lies outside
  // the small patch, where the patch at 200 covers the one at 90.
  EXPECT_EQ(scene.At(0.5, 0.5)->inFocus, 10);
  EXPECT_EQ(scene.At(0.7, 0.1)->inFocus, 200);
}

// The model is built from the writer's setup, so `writer` has to be declared before it.
class AFStatisticsTest : public ::testing::Test {
 protected:
  StatisticsWriter writer;
  AFStatisticsModel model{writer.setup()};
  std::array<AFWindow, kAFWindows> windows = CentralWindows(1536, 1088);

  // The writer must run first, since the model adds its results to a finished block. The lens
  // stays at one position for the whole frame.
  std::vector<std::byte> Block(const FocusScene& scene, double lens) {
    std::vector<std::byte> block =
        writer.Write(std::vector<Rgb>(writer.setup().windowHeight, Rgb{100, 100, 100}), 0);
    model.Write(block, windows, scene, [lens](double) { return lens; });
    return block;
  }
  /// The window records behind the eight AE/AWB window slots of the writer's layout.
  size_t Record(size_t w) const {
    // With the default layout the records start at 30,720 + 768 = 31,488, and each takes 248
    // bytes.
    return writer.layout().windowSlots + 8 * StatisticsLayout::kWindowSlotSize + 248 * w;
  }
};

TEST_F(AFStatisticsTest, EveryWindowRecordHoldsItsPatchesEnergyAndLumaWhereTheConsumersLook) {
  FocusScene scene;
  // The left half of the frame sharp at 90, the right at 200, over the windows' middle.
  scene.Add({.area = {0, 0, 0.5, 1}, .inFocus = 90, .contrast = 40, .meanLuma = 80});
  scene.Add({.area = {0.5, 0, 1, 1},
             .inFocus = 200,
             .contrast = 20,
             .texture = Texture::kHorizontalStripes,
             .meanLuma = 160});
  // The lens is 30 from the left patch's focus and 80 from the right one's, so mixing up the two
  // halves would show in the energies.
  const double lens = 120;
  const std::vector<std::byte> block = Block(scene, lens);
  ASSERT_EQ(AFStatisticsModel::RecordsOffset(block), Record(0));
  EXPECT_EQ(At<int16_t>(block, 0xFA), -1);
  EXPECT_EQ(At<uint16_t>(block, 0x100), 0xFFFF);
  EXPECT_EQ(At<uint32_t>(block, 0x430), 0u) << "no integral image on the road";
  for (size_t w = 0; w < kAFWindows; ++w) {
    // The 4 x 4 windows of 192 x 136 are centred in 1536 x 1088. The frame's middle, 768, is 384 +
    // 2 x 192, so the patch edge runs between window columns 1 and 2 and each window sees a single
    // patch.
    const uint32_t x = 384 + 192 * (w % 4), y = 272 + 136 * (w / 4);
    EXPECT_EQ(At<uint32_t>(block, 0x44 + 4 * w), 192u << 16 | 136u) << w;
    EXPECT_EQ(At<int32_t>(block, 0x354 + 4 * w), static_cast<int32_t>(x));
    EXPECT_EQ(At<int32_t>(block, 0x394 + 4 * w), static_cast<int32_t>(y));
    const bool left = w % 4 < 2;
    const double pixels = 192.0 * 136;
    const double expected = left ? Energy(pixels, 40, lens, 90) : Energy(pixels, 20, lens, 200);
    for (size_t j = 0; j < kFilterBanks; ++j) {
      EXPECT_EQ(At<uint64_t>(block, Record(w) + 8 * j), std::llround(expected)) << w << " " << j;
    }
    const double mean = left ? 80 : 160, c = left ? 40 : 20;
    // Each channel has a quarter of the window's pixels, 6,528. The second sum is of squares, mean
    // squared plus contrast squared: on the left 6,400 + 1,600 = 8,000 a pixel, or 52,224,000.
    for (size_t ch = 0; ch < kAFChannels; ++ch) {
      EXPECT_EQ(At<uint64_t>(block, Record(w) + 0x80 + 8 * ch), std::llround(pixels / 4 * mean));
      EXPECT_EQ(At<uint64_t>(block, Record(w) + 0xB0 + 8 * ch),
                std::llround(pixels / 4 * (mean * mean + c * c)));
      EXPECT_EQ(At<uint32_t>(block, Record(w) + 0xE0 + 4 * ch), pixels / 4);
    }
  }
}

// The ends of the scan are the hard case: at 0 and 284 the lens is 142 from focus, where the
// energy falls to about 0.18% of its peak and the score is still about 1.23 million. At the peak
// the shift by 21 still fits 64 bits.
TEST_F(AFStatisticsTest, TheDefaultGainsKeepAScanScoreAboveAMillionAfterTheTruncation) {
  FocusScene scene;
  scene.Add({.area = {0, 0, 1, 1}, .inFocus = 142, .contrast = 64});
  for (const double lens : {0.0, 142.0, 255.0, 284.0}) {
    const std::vector<std::byte> block = Block(scene, lens);
    const uint64_t f4 = At<uint64_t>(block, Record(5) + 8 * 4);
    const uint64_t quarter = 192 * 136 / 4;
    EXPECT_GE((f4 << 21) / quarter >> 12, 1'000'000u) << lens;
  }
}

TEST_F(AFStatisticsTest, AnInjectedIntegralImageGivesEachTileItsBoxSumThroughTheCorners) {
  FocusScene scene;
  scene.Add({.area = {0, 0, 1, 1}, .inFocus = 100, .contrast = 30});
  scene.Add({.area = {0.5, 0, 1, 1}, .inFocus = 50, .contrast = 30});
  // 1536 / 64 gives 24 cells a row, and 17 rows of 64 cover the height of 1088. Each tile lies
  // wholly on one side of column 12, where the patches meet, so one closed form applies to it.
  model.setup().integral = AFIntegralGrid{
      .firstColumn = 0,
      .lastColumn = 1536,
      .cellWidth = 64,
      .rows = 17,
      .tiles = {{.column = 3, .row = 2, .columns = 4, .rows = 3},     // left of the middle
                {.column = 14, .row = 5, .columns = 2, .rows = 2}}};  // right of it
  const double lens = 80;
  const std::vector<std::byte> block = Block(scene, lens);
  const uint32_t integral = At<uint32_t>(block, 0x430);
  ASSERT_NE(integral, 0u);
  // The total-size word has to match the block with the integral image in it.
  EXPECT_EQ(At<uint32_t>(block, 0), block.size());
  const int32_t first = At<int32_t>(block, 0x22C), last = At<int32_t>(block, 0x234),
                width = At<int32_t>(block, 0x23C);
  const int32_t perRow = (last - first) / width;
  ASSERT_EQ(perRow, 24);
  EXPECT_EQ(At<uint32_t>(block, 0x21C), 1u);
  ASSERT_EQ(At<uint32_t>(block, 0x2EC), 2u);
  // Corner coordinates count from 1, and a cell takes 144 bytes: column 7, row 5 is index 4 x 24 +
  // 6 = 102.
  const auto cell = [&](uint32_t column, uint32_t row, size_t j) {
    const size_t index = (row - 1) * perRow + (column - 1);
    return At<uint64_t>(block, integral + 144 * index + 8 * j);
  };
  const double inFocus[2] = {100, 50};
  for (uint32_t t = 0; t < 2; ++t) {
    uint32_t column[4], row[4];
    for (uint32_t k = 0; k < 4; ++k) {
      // Each corner takes 16 bytes: the columns of both tiles, then their rows. The tile sizes
      // follow the four corners in the same pattern.
      column[k] = At<uint32_t>(block, 0x2FC + 16 * k + 4 * t);
      row[k] = At<uint32_t>(block, 0x2FC + 16 * k + 8 + 4 * t);
    }
    const uint32_t columns = At<uint32_t>(block, 0x2FC + 64 + 4 * t);
    const uint32_t rows = At<uint32_t>(block, 0x2FC + 72 + 4 * t);
    for (size_t j = 0; j < kFilterBanks; ++j) {
      // Corners 0 and 3 are added and 1 and 2 subtracted, which leaves the cells inside the tile
      // alone.
      const uint64_t box = cell(column[0], row[0], j) + cell(column[3], row[3], j) -
                           cell(column[1], row[1], j) - cell(column[2], row[2], j);
      const double expected = columns * rows * Energy(64.0 * 64, 30, lens, inFocus[t]);
      // Stored sums are whole numbers, so the tolerance is one unit a cell: 12 for the first tile
      // and 4 for the second.
      EXPECT_NEAR(static_cast<double>(box), expected, columns * rows) << t << " " << j;
    }
  }
}

}  // namespace
}  // namespace rig::camera::scene
