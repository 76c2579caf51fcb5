// The statistics pipes on their own: which DMA status bits a frame raises for the outputs and
// statistics that the registers enable, how far the misc buffer is cleared, and the pipe of the
// second set of sources.
#include "rig/devices/camera/statistics_pipes.h"

#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace rig::camera
