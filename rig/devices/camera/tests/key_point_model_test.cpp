// The key-point detector, programmed through its registers and DMAs: spikes on a flat picture,
// whose responses are 4 (spike - background) at the spike and less around it, are the key points
// of their cells when they exceed the threshold of their tile.
#include "rig/board/failure.h"
#include "rig/devices/camera/tests/offline_blocks_fixture.h"

namespace rig::camera::testing_offline {
namespace {

constexpr uint64_t kImage = kMemory, kWords = kMemory + 0x10'0000;
constexpr uint32_t kWordsLength = 256;  ///< Words.

struct Grid {
  uint32_t x, y, width, height;
};

class KeyPointTest : public OfflineBlocksTest {
 protected:
  void Picture(uint32_t w, uint32_t h, uint16_t background) {
    width = w;
    height = h;
    stride = (2 * w + 63) & ~63u;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) Spike(x, y, background);
    }
  }
  void Spike(uint32_t x, uint32_t y, uint16_t value) { Put16(origin + y * stride + 2 * x, value); }
  void Program(Grid tiles, uint32_t threshold, Grid cells, uint32_t across, uint32_t down) {
    Set(0x8'0000, width | height << 16);
    Set(0x8'0020, 0x900);  // Detector on, parameter 9.
    Set(0x8'0034, tiles.x | tiles.y << 16);
    Set(0x8'0038, tiles.width | tiles.height << 16);
    for (unsigned k = 0; k < 25; ++k) Set(0x8'003C + 4 * k, threshold);
    Set(0x8'011C, cells.x | cells.y << 16);
    Set(0x8'0120, cells.width | cells.height << 16);
    Set(0x8'0124, across | down << 8);
    Dma2D(238, kImage, stride, width, height, 4);
    DmaLinear(239, kWords, kWordsLength);
  }
  /// The threshold of tile row `row`, column `column`.
  void Threshold(unsigned row, unsigned column, uint32_t value) {
    Set(0x8'003C + 20 * column + 4 * row, value);
  }
  std::vector<uint32_t> Found() {
    std::vector<uint32_t> words;
    for (uint32_t k = 0; k < Get(0x8'0118); ++k) words.push_back(Word(kWords + 4 * k));
    return words;
  }
  static uint32_t At(uint32_t x, uint32_t y) { return x | y << 11; }

  uint32_t width = 0, height = 0, stride = 0;
  uint64_t origin = kImage;  ///< Of sample (0, 0).
};

TEST_F(KeyPointTest, TheStrongestSampleOfEachCellAboveItsTileThresholdIsAKeyPoint) {
  Picture(480, 260, 1000);
  const uint32_t spikes[][2] = {{45, 33}, {130, 77}, {305, 150}, {425, 201}};
  for (const auto& s : spikes) Spike(s[0], s[1], 9000);
  Program({20, 20, 88, 44}, 10'000, {20, 20, 40, 40}, 11, 5);
  std::memset(Bytes(kWords, 4 * kWordsLength).data(), 0xEE, 4 * kWordsLength);
  Go(18);
  // Responses 32,000 at the spikes, 8,000 beside them; the words in cell raster order.
  EXPECT_EQ(Found(), (std::vector<uint32_t>{67'629, 157'826, 307'505, 412'073}));
  EXPECT_EQ(Word(kWords + 16), 0xEEEE'EEEEu) << "nothing after the fourth word";
  EXPECT_EQ(Get(0x8'0104), 4u * 32'000) << "the sum of their responses";
  // Per tile, at 0x800A0 + 4 (5 column + row): tiles (0, 0), (1, 1), (2, 3), (4, 4).
  for (unsigned k = 0; k < 25; ++k)
    EXPECT_EQ(Get(0x8'00A0 + 4 * k), k == 0 || k == 6 || k == 17 || k == 24 ? 1u : 0u) << k;
}

TEST_F(KeyPointTest, EachTileHasItsOwnThresholdWhichAResponseMustExceed) {
  Picture(200, 100, 0);
  Spike(30, 50, 100);   // Tile row 2, column 1: response 400.
  Spike(150, 90, 100);  // Row 4, column 5 beyond the grid, so its last column.
  Spike(100, 10, 100);  // Row 0, column 3.
  Program({0, 0, 30, 20}, 60'000, {0, 0, 50, 50}, 4, 2);
  Threshold(2, 1, 400);
  Threshold(4, 4, 399);
  Threshold(0, 3, 399);
  Threshold(1, 2, 0);  // Would take (30, 50) were rows and columns swapped.
  Go(18);
  EXPECT_EQ(Found(), (std::vector<uint32_t>{At(100, 10), At(150, 90)}));
}

TEST_F(KeyPointTest, AmongEqualResponsesTheFirstInRasterOrderWinsAndEdgesAreClamped) {
  Picture(100, 60, 0);
  Spike(30, 20, 50);
  Spike(10, 25, 50);  // Equal, one line lower.
  Spike(20, 20, 50);  // Equal, same line, further left: the first.
  Spike(0, 0, 50);    // At the corner its clamped neighbours give 4 x 50 - 2 x 50.
  Spike(99, 59, 51);  // 102 at the far corner.
  Program({0, 0, 20, 12}, 100, {0, 0, 50, 30}, 2, 2);
  Threshold(0, 0, 99);
  Go(18);
  EXPECT_EQ(Found(), (std::vector<uint32_t>{At(20, 20), At(99, 59)}));
  for (const uint32_t x : {20u, 30u}) Spike(x, 20, 0);
  Spike(10, 25, 0);
  Go(18);
  EXPECT_EQ(Found(), (std::vector<uint32_t>{At(0, 0), At(99, 59)}));
}

TEST_F(KeyPointTest, CellsOutsideThePictureFindNothingAndTheWordsStopAtTheirDma) {
  Picture(100, 100, 0);
  for (uint32_t k = 0; k < 4; ++k) Spike(10 + 20 * k, 10, 100);
  Program({0, 0, 20, 20}, 0, {0, 0, 20, 20}, 100, 100);
  DmaLinear(239, kWords, 3);
  std::memset(Bytes(kWords, 64).data(), 0xEE, 64);
  Go(18);
  EXPECT_EQ(Get(0x8'0118), 4u) << "every key point counts";
  EXPECT_EQ(Word(kWords + 8), At(50, 10));
  EXPECT_EQ(Word(kWords + 12), 0xEEEE'EEEEu) << "three words fit";
}

TEST_F(KeyPointTest, APictureThatStartsInsideItsBlockIsReadFromItsStartPixelAndLine) {
  Picture(64, 32, 0);  // Sets the stride.
  origin = kImage + 3 * stride + 10;
  Picture(64, 32, 0);
  Spike(12, 6, 100);
  Program({0, 0, 16, 8}, 0, {0, 0, 32, 32}, 2, 1);
  // The block's address, the start pixel (5 samples, 10 bytes in) and the start line 3.
  Dma2D(238, kImage, stride, width, height, 4, 5, 3);
  Go(18);
  EXPECT_EQ(Found(), (std::vector<uint32_t>{At(12, 6)}));
}

TEST_F(KeyPointTest, APictureLargerThanItsInputDmaFailsTheRun) {
  Picture(64, 32, 0);
  Program({0, 0, 16, 8}, 0, {0, 0, 32, 32}, 2, 1);
  for (const auto [w, h] : {std::pair{63u, 32u}, std::pair{64u, 31u}}) {
    Dma2D(238, kImage, stride, w, h, 4);
    EXPECT_THROW(Go(18), Failure) << w << " x " << h;
  }
  Dma2D(238, kImage, stride, 64, 32, 4);
  EXPECT_NO_THROW(Go(18));
}

TEST_F(KeyPointTest, ABypassedDetectorOrAnInputOfAnotherFormatFailsTheRun) {
  Picture(64, 64, 0);
  Program({0, 0, 8, 8}, 0, {0, 0, 8, 8}, 8, 8);
  Set(0x8'0020, 1);
  EXPECT_THROW(Go(18), Failure);
  Set(0x8'0020, 0);
  Dma2D(238, kImage, stride, width, height, 0);
  EXPECT_THROW(Go(18), Failure);
}

}  // namespace
}  // namespace rig::camera::testing_offline
