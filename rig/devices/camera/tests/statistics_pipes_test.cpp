// The statistics pipes on their own: which DMA status bits a frame raises for the outputs and
// statistics that the registers enable, how far the misc buffer is cleared, the pipe of the
// second set of sources, and a frame that an input DMA reads packed.
#include "rig/devices/camera/statistics_pipes.h"

#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/fe_dma.h"
#include "q6isp/drivers/FE/wire/statistics_pipe.h"
#include "rig/devices/camera/isp_banks.h"

namespace rig::camera {
namespace {

using namespace q6isp::wire::statistics_pipe;
using namespace std::chrono_literals;

constexpr uint64_t kMemory = 0x1000'0000, kMemorySize = 0x10000;
constexpr uint32_t kMisc = kMemory + 0x1000;

class StatisticsPipesTest : public testing::Test {
 protected:
  StatisticsPipesTest() { board.bus().AddRam("memory", kMemory, kMemorySize); }

  void Set(unsigned pipe, uint32_t word, uint32_t value) {
    banks.bank(0).Poke32(kPipes[pipe].block + W(word), value);
  }
  void SetDma(unsigned pipe, uint32_t word, uint32_t value) {
    banks.bank(0).Poke32(kPipes[pipe].dmaB + W(word), value);
  }
  uint32_t Status(uint32_t offset) { return banks.configuration().Peek32(offset); }
  void RunFrame(unsigned pipe) {
    StatisticsPipes::Frame frame{.width = 8, .height = 8, .samples = std::vector<uint16_t>(64, 7)};
    pipes.Run(pipe, 0, frame, 1ms);
    board.RunFor(2ms);
  }

  Board board;
  IspBanks banks{board};
  StatisticsPipes pipes{board, banks};
};

TEST_F(StatisticsPipesTest, TheDmaStatusNamesTheOutputsThatRan) {
  Set(1, kLumaSum, 1);
  Set(1, kLumaStart, 0);
  Set(1, kLumaEnd, 8 | 6 << 16);
  Set(1, kColorHist, 1);
  Set(1, kHist, 1);
  SetDma(1, kThumbOut, 1);
  SetDma(1, kLocalHistOut, 1);
  SetDma(1, kAfTileOut, 1);
  SetDma(1, kFirstAddress, kMisc);
  SetDma(1, kFirstSize, 0x8000 / 4);
  std::memset(board.bus().Bytes(kMisc, 0x8000).data(), 0xA5, 0x8000);
  RunFrame(1);
  const uint32_t bits = 1u << 30 | 1u << 31 | 1u << 26 | 1u << 24 | 1u << 23 | 1u << 22 | 1u << 14;
  EXPECT_EQ(Status(0x5A8), bits) << "pipe 1's DMA status word";
  EXPECT_EQ(Status(0x548), 0u);
  EXPECT_EQ(Status(0x06C), 1u << 14);
  // Six rows of sums, the colour histogram and histogram 0 are cleared; nothing after them.
  const uint64_t front = 6 + 16384 + 3072;
  EXPECT_EQ(board.bus().Read32(kMisc + front - 4), 0u);
  EXPECT_EQ(board.bus().Read32(kMisc + front), 0xA5A5'A5A5u);
}

TEST_F(StatisticsPipesTest, AnEnabledWindowRaisesItsEventAndAPointWindowNone) {
  Set(0, kAwbaeControl + 3, 1u << 31);
  Set(0, kAwbaeEnd + 3, 8 | 8 << 16);
  Set(0, kAfControl + 5, 1u << 31);
  Set(0, kAfStart + 5, 2 | 2 << 16);
  Set(0, kAfEnd + 5, 2 | 2 << 16);
  pipes.SuppressOnce(0, StatisticsPipes::Status::kPipeDone, 13);
  RunFrame(0);
  EXPECT_EQ(Status(0x540), 1u << 19);
  EXPECT_EQ(banks.bank(0).Peek32(kPipes[0].block + W(kAwbaeResults[3] + 12)), 16u);
  EXPECT_EQ(Status(0x06C), 0u) << "pipe done was suppressed";
  RunFrame(0);
  EXPECT_EQ(Status(0x06C), 1u << 13);
}

// A window's R, G and B sums over a frame whose every sample differs, for each first pixel: each
// 2 x 2 cell adds its R and B samples and the mean of its two greens, cut to an integer.
TEST_F(StatisticsPipesTest, AWindowSumsEachColourOfItsCellsForEveryFirstPixel) {
  constexpr uint32_t kSize = 8;
  StatisticsPipes::Frame frame{.width = kSize, .height = kSize, .samples = {}};
  for (uint32_t y = 0; y < kSize; ++y) {
    for (uint32_t x = 0; x < kSize; ++x)
      frame.samples.push_back(static_cast<uint16_t>(1 + x + 10 * y));
  }
  Set(0, kAwbaeControl + 2, 1u << 31);
  Set(0, kAwbaeEnd + 2, kSize | kSize << 16);
  for (uint32_t first = 0; first < 4; ++first) {
    SCOPED_TRACE(::testing::Message() << "first pixel " << first);
    // The phase of (x, y): 0 R, 1 Gr, 2 Gb, 3 B on the cell's rows, R at the first pixel's place.
    uint32_t r = 0, g = 0, b = 0;
    for (uint32_t y = 0; y < kSize; y += 2) {
      for (uint32_t x = 0; x < kSize; x += 2) {
        uint32_t at[4];
        for (uint32_t n = 0; n < 4; ++n) {
          const uint32_t phase = first ^ n;
          at[phase] = frame.samples[(y + n / 2) * kSize + x + n % 2];
        }
        r += at[0];
        g += (at[1] + at[2]) / 2;
        b += at[3];
      }
    }
    Set(0, kFirstPixel, first);
    pipes.Run(0, 0, frame, 1ms);
    board.RunFor(2ms);
    const auto result = [&](unsigned group) {
      return banks.bank(0).Peek32(kPipes[0].block + W(kAwbaeResults[group] + 4 * 2));
    };
    EXPECT_EQ(result(0), r);
    EXPECT_EQ(result(1), g);
    EXPECT_EQ(result(2), b);
    EXPECT_EQ(result(3), 16u);
  }
}

// A packed RAW10 frame that data source 5 reads from memory into pipe 0 gives the sums of the same
// samples handed to the pipe directly: each line is a stream of 10-bit samples, the first in the
// lowest bits of the first byte.
TEST_F(StatisticsPipesTest, AnInputDmaReadsAPackedFrameAsItsSamples) {
  namespace fe_dma = q6isp::wire::fe_dma;
  namespace block = q6isp::wire::config_block;
  constexpr uint32_t kSize = 8, kBits = 10, kStride = 64, kRaw10 = 1;
  constexpr uint64_t kFrameAt = kMemory + 0x4000;
  StatisticsPipes::Frame frame{.width = kSize, .height = kSize, .samples = {}};
  for (uint32_t y = 0; y < kSize; ++y) {
    uint64_t stream = 0;
    unsigned held = 0, out = 0;
    for (uint32_t x = 0; x < kSize; ++x) {
      const auto sample = static_cast<uint16_t>(1000 - 37 * x - 90 * y);
      frame.samples.push_back(sample);
      stream |= uint64_t{sample} << held;
      for (held += kBits; held >= 8; held -= 8, stream >>= 8)
        board.bus().Write(kFrameAt + y * kStride + out++, 1, stream & 0xFF);
    }
  }
  Set(0, kAwbaeControl + 2, 1u << 31);
  Set(0, kAwbaeEnd + 2, kSize | kSize << 16);
  const auto result = [&](unsigned group) {
    return banks.bank(0).Peek32(kPipes[0].block + W(kAwbaeResults[group] + 4 * 2));
  };
  pipes.Run(0, 0, frame, 1ms);
  board.RunFor(2ms);
  const uint32_t direct[] = {result(0), result(1), result(2), result(3)};

  const uint32_t input = fe_dma::SifInput(0);
  banks.bank(0).Poke32(input + W(fe_dma::kSource.format),
                       static_cast<uint32_t>(fe_dma::kFormat.of(kRaw10)));
  banks.bank(0).Poke32(input + W(fe_dma::kSource.address), static_cast<uint32_t>(kFrameAt));
  banks.bank(0).Poke32(input + W(fe_dma::kSource.stride), kStride);
  banks.bank(0).Poke32(input + W(fe_dma::kSource.size), kSize | kSize << 16);
  pipes.FeedFromInputDmas(1ms);
  constexpr unsigned kPipe0 = 548, kFirstDestination = 535;
  const auto go = static_cast<uint32_t>(
      block::kGo.of(true) | block::kGoDestinations.of(1u << (kPipe0 - kFirstDestination)));
  banks.configuration().Write(block::Go(5), 4, go);
  board.RunFor(2ms);
  for (unsigned group = 0; group < 4; ++group) EXPECT_EQ(result(group), direct[group]) << group;
  EXPECT_EQ(pipes.frames(0), 2u);
}

}  // namespace
}  // namespace rig::camera
