// The statistics block of a lit surface, read back by the consumers' offsets (the header's words
// and 0.7's positions of the data area's sections) and judged against the scene's values.
#include "rig/devices/camera/scene/statistics_writer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace rig::camera::scene {
namespace {

// The writer takes one pixel value per row, so a test's surface can vary from row to row but not
// along a row.
constexpr uint32_t kRows = 1088;

// Copies the bytes out instead of casting the pointer, because some fields are not aligned for
// their type, such as the 64-bit one at 284. The offset plus the size of T must stay inside the
// block.
template <typename T>
T At(const std::vector<std::byte>& block, size_t offset) {
  T value;
  std::memcpy(&value, block.data() + offset, sizeof value);
  return value;
}

std::vector<Rgb> Uniform(Rgb pixel) { return std::vector<Rgb>(kRows, pixel); }

/// The consumers' positions: area = block + u32 at 992, A and C the sizes of present sections.
struct Positions {
  // A section whose flag is zero counts as zero bytes, so everything behind it moves up. The
  // positions must therefore be worked out anew for each block and not carried over from one with
  // another setup.
  explicit Positions(const std::vector<std::byte>& block) {
    area = At<uint32_t>(block, 992);
    a = At<int16_t>(block, 168) ? At<uint16_t>(block, 170) : 0;
    c = At<int16_t>(block, 1090) ? At<uint16_t>(block, 1092) : 0;
    const bool chroma = At<int16_t>(block, 172) != 0;
    const bool s1 = At<int16_t>(block, 174) != 0;
    const bool s2 = At<int16_t>(block, 1096) != 0;
    const bool raw = At<int16_t>(block, 180) != 0;
    chromaHistogram = area + a + c;
    // The chroma histogram takes 64 x 64 words of 4 bytes, 16,384 in all.
    rawHistograms = area + a + c + (chroma ? 16384 : 0) + (s1 ? 3072 : 0);
    // The 4,736 bytes count whatever the flags say; the raw histograms add four times 256 words,
    // 4,096 bytes. With only row sums, chroma and raw histograms present, the window lies 4,352 +
    // 4,736 + 16,384 + 4,096 = 29,568 bytes into the area.
    window = area + a + c + 4736 + (chroma ? 16384 : 0) + (s1 ? 3072 : 0) + (s2 ? 3072 : 0) +
             (raw ? 4096 : 0);
    // The tiles have their own offset from the start of the block, so the flags above do not enter
    // into it.
    tiles = At<uint32_t>(block, 1008);
  }
  uint32_t area, a, c, chromaHistogram, rawHistograms, window, tiles;
};

// A tile is 16 words of 32 bits: three groups of sums, then a group of pixel counts. Dividing a
// sum by 6,528 gives the tile's mean.
uint32_t TileWord(const std::vector<std::byte>& block, uint32_t tile, uint32_t word) {
  return At<uint32_t>(block, Positions(block).tiles + 64 * tile + 4 * word);
}

TEST(StatisticsWriter, GreySurfaceFillsEveryTileWithItsMean) {
  Scene scene;
  const StatisticsWriter writer;
  // Scenario 1's first frame: 10 ms at unity gain, G = 28.
  const auto block = writer.Write(Uniform(scene.Pixel(420'000)), 0);
  EXPECT_EQ(At<uint32_t>(block, 0), block.size());
  EXPECT_EQ(block.size() % 64, 0u);
  EXPECT_EQ(At<uint16_t>(block, 188), 1536);
  EXPECT_EQ(At<uint16_t>(block, 190), 1088);
  EXPECT_EQ(At<uint16_t>(block, 192), 16);
  EXPECT_EQ(At<uint16_t>(block, 194), 16);
  // Width in the upper half of the word, height in the lower.
  EXPECT_EQ(At<uint32_t>(block, 4), 1536u << 16 | 1088u);
  EXPECT_EQ(At<uint32_t>(block, 1072), 0u);
  for (uint32_t tile : {0u, 17u, 255u}) {
    for (uint32_t word : {0u, 1u, 2u, 4u, 5u, 6u, 8u, 9u, 10u}) {
      // A tile covers 1536 / 16 by 1088 / 16 pixels, 96 x 68 = 6,528, so each sum is 182,784. The
      // fourth word of each group stays zero.
      EXPECT_EQ(TileWord(block, tile, word), 6528u * 28) << tile << " " << word;
    }
    for (uint32_t word : {12u, 13u, 14u}) EXPECT_EQ(TileWord(block, tile, word), 6528u);
    for (uint32_t word : {3u, 7u, 11u, 15u}) EXPECT_EQ(TileWord(block, tile, word), 0u);
  }
  // The whole window, where the AE/AWB window element lies.
  const Positions at(block);
  // The window element has a tile's word layout, with sums from word 4 and counts from word 12.
  // Even a full window at 255 sums to 426,147,840, which fits 32 bits.
  EXPECT_EQ(At<uint32_t>(block, at.window + 4 * 4), 1536u * 1088 * 28);
  EXPECT_EQ(At<uint32_t>(block, at.window + 4 * 12), 1536u * 1088);
  // Section A: 1,088 row sums of luma.
  EXPECT_EQ(at.a, 1088u * 4);
  // The luma weights 930, 2,759 and 407 add up to 4,096, so a grey pixel's luma is its own value
  // and a row sums to 43,008.
  EXPECT_EQ(At<uint32_t>(block, at.area), 1536u * 28);
  EXPECT_EQ(At<uint32_t>(block, at.area + 4 * 1087), 1536u * 28);
}

TEST(StatisticsWriter, TileSumsRoundTheirMean) {
  Scene scene;
  const StatisticsWriter writer;
  const auto block = writer.Write(Uniform(scene.Pixel(757'421)), 0);
  // 6,528 x 757,421 / 15,000 = 329,630.3.
  EXPECT_EQ(TileWord(block, 100, 4), 329'630u);
}

TEST(StatisticsWriter, WarmLightFallsIntoItsWhitePointBin) {
  Scene scene;
  scene.LightSet({0.57657, 0.45325});
  const StatisticsWriter writer;
  const auto block = writer.Write(Uniform(scene.Pixel(1'500'000)), 0);
  const Positions at(block);
  // White point (16.5, 18.5) of the engine's bins: histogram bin (32, 34) of 64 x 64, row-major.
  uint64_t total = 0;
  for (uint32_t bin = 0; bin < 64 * 64; ++bin)
    total += At<uint32_t>(block, at.chromaHistogram + 4 * bin);
  // Every pixel is counted once. With the next check this shows that the whole frame falls into
  // one bin and none strays into a neighbour.
  EXPECT_EQ(total, 1536u * 1088);
  EXPECT_EQ(At<uint32_t>(block, at.chromaHistogram + 4 * (34 * 64 + 32)), 1536u * 1088);
  // PF1 carries luma in its green word: (930 R + 2,759 G + 407 B) / 4,096 at G = 100.
  EXPECT_NEAR(TileWord(block, 0, 5) / 6528.0, (930 * 57.657 + 2759 * 100 + 407 * 45.325) / 4096,
              0.5 / 6528);
  // Word 0 keeps plain red, while word 5 of the same tile holds luma.
  EXPECT_EQ(TileWord(block, 0, 0), 376'385u);  // 6,528 x 57.657
}

TEST(StatisticsWriter, RawHistogramsCountOneSampleOfEachColourACell) {
  Scene scene;
  // At G = 80 these ratios give R = 40 and B = 20, so a mixed-up colour would land in a different
  // bin.
  scene.LightSet({0.5, 0.25});
  const StatisticsWriter writer;
  const auto block = writer.Write(Uniform(scene.Pixel(1'200'000)), 0);  // G = 80
  const Positions at(block);
  // Cells are 2 x 2 pixels, so a 1536 x 1088 frame has 417,792 of them, and each adds one sample
  // to each of the four histograms.
  constexpr uint32_t kCells = 768 * 544;
  EXPECT_EQ(At<uint32_t>(block, at.rawHistograms + 4 * 40), kCells);         // R
  EXPECT_EQ(At<uint32_t>(block, at.rawHistograms + 1024 + 4 * 80), kCells);  // Gr
  EXPECT_EQ(At<uint32_t>(block, at.rawHistograms + 2048 + 4 * 80), kCells);  // Gb
  EXPECT_EQ(At<uint32_t>(block, at.rawHistograms + 3072 + 4 * 20), kCells);  // B
  // Under a banded light a cell's second row differs from its first: Gb and B come from it.
  std::vector<Rgb> banded(kRows);
  // Even rows are a cell's first row and odd rows its second, so Gb must read 60 and B 15, not the
  // 80 and 20 of the row above.
  for (uint32_t r = 0; r < kRows; ++r) banded[r] = r % 2 ? Rgb{30, 60, 15} : Rgb{40, 80, 20};
  const auto bands = writer.Write(banded, 0);
  EXPECT_EQ(At<uint32_t>(bands, at.rawHistograms + 4 * 40), kCells);
  EXPECT_EQ(At<uint32_t>(bands, at.rawHistograms + 1024 + 4 * 80), kCells);
  EXPECT_EQ(At<uint32_t>(bands, at.rawHistograms + 2048 + 4 * 60), kCells);
  EXPECT_EQ(At<uint32_t>(bands, at.rawHistograms + 3072 + 4 * 15), kCells);
}

TEST(StatisticsWriter, ClipsAt255) {
  Scene scene;
  const StatisticsWriter writer;
  // The exposure alone would give 400.
  const auto block = writer.Write(Uniform(scene.Pixel(15'000 * 400.0)), 0);
  EXPECT_EQ(TileWord(block, 3, 4), 6528u * 255);
}

TEST(StatisticsWriter, FlickerRowsRepeatWithTheLightsPeriod) {
  Scene scene;
  scene.FlickerSet({100, 0.2});
  const Readout readout{1120 / 42e6, 1250 * 1120 / 42e6};
  std::vector<Rgb> rows(kRows);
  // 2 ms of integration; the light's period is 375 lines.
  for (uint32_t r = 0; r < kRows; ++r) rows[r] = scene.Row(420'000, {}, 0.002, readout, 4, r);
  const StatisticsWriter writer;
  const auto block = writer.Write(rows, 4);
  const uint32_t area = At<uint32_t>(block, 992);
  // The highest row, 700, still has its partner 375 lines on, at 1,075, inside the frame's 1,088.
  for (uint32_t r : {0u, 100u, 300u, 700u}) {
    // Each row sum is rounded by up to a half, so two equal rows may differ by one count.
    EXPECT_NEAR(At<uint32_t>(block, area + 4 * r), At<uint32_t>(block, area + 4 * (r + 375)), 1.0);
    EXPECT_NEAR(At<uint32_t>(block, area + 4 * r),
                1536 * 28 * scene.FlickerFactor(0.002, readout, 4, r), 0.5);
  }
}

TEST(StatisticsWriter, MotionRecordsCarryTheCellLuminance) {
  Scene scene;
  const StatisticsWriter writer;
  const auto block = writer.Write(Uniform(scene.Pixel(420'000)), 0);
  const uint32_t offset = At<uint32_t>(block, 292);
  EXPECT_EQ(At<uint64_t>(block, 284), 0u);
  EXPECT_EQ(At<uint32_t>(block, 296), 4u);
  // The records start no earlier than the end of the 256 tiles of 64 bytes, and all 768 of them,
  // 24 x 32 at 8 bytes each, must end inside the block.
  EXPECT_GE(offset, At<uint32_t>(block, 1008) + 256 * 64);
  EXPECT_LE(offset + 24 * 32 * 8, block.size());
  for (uint32_t record : {0u, 400u, 767u}) {
    // The luminance is the 16-bit field at byte 6 of a record.
    EXPECT_EQ(At<uint16_t>(block, offset + record * 8 + 6), 28);
  }
}

TEST(StatisticsWriter, SeededNoiseRepeatsWithItsSeedOnly) {
  Scene scene;
  StatisticsSetup setup;
  setup.noise = 0.01;
  setup.noiseSeed = 7;
  const auto rows = Uniform(scene.Pixel(757'421));
  const auto first = StatisticsWriter(setup).Write(rows, 3);
  // A second writer with the same seed and frame number gives identical bytes, so the noise
  // depends on no state kept between writes. A new frame number or a new seed each changes it.
  EXPECT_EQ(first, StatisticsWriter(setup).Write(rows, 3));
  EXPECT_NE(first, StatisticsWriter(setup).Write(rows, 4));
  setup.noiseSeed = 8;
  EXPECT_NE(first, StatisticsWriter(setup).Write(rows, 3));
  // The noise is small and unbiased over the 256 tiles.
  double sum = 0;
  for (uint32_t tile = 0; tile < 256; ++tile) sum += TileWord(first, tile, 4);
  EXPECT_NEAR(sum / 256 / 6528, 757'421 / 15'000.0, 0.2);
}

TEST(StatisticsWriter, SectionsThatAreOffLeaveTheirFlagsClear) {
  StatisticsSetup setup;
  setup.rowSums = false;
  setup.chromaHistogram = false;
  setup.rawHistograms = false;
  const StatisticsWriter writer(setup);
  const auto block = writer.Write(Uniform({10, 10, 10}), 0);
  EXPECT_EQ(At<int16_t>(block, 168), 0);
  EXPECT_EQ(At<int16_t>(block, 172), 0);
  EXPECT_EQ(At<int16_t>(block, 180), 0);
  const Positions at(block);
  // This also shows that the sections the setup leaves alone are absent by default, since any one
  // present would push the window further back.
  EXPECT_EQ(at.window, at.area + 4736);
  EXPECT_EQ(At<uint32_t>(block, at.window + 4 * 4), 1536u * 1088 * 10);
}

}  // namespace
}  // namespace rig::camera::scene
