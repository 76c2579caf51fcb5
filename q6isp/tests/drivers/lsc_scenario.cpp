// The lens-shading block against register bank 0 of the model: its words, the steps of its
// intervals, and the grid read that it sizes from its own registers.
#include <cstdint>

#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

constexpr uint64_t kBlock = 0x20000 + 0xA30, kGridDma = 0x9026C;

class Lsc : public drv_test::DriverScenario {
 protected:
  rig::Storage& bank0() { return camera.banks().bank(0); }
  uint32_t Block(unsigned word) { return bank0().Peek32(kBlock + 4 * word); }
  uint32_t Dma(unsigned word) { return bank0().Peek32(kGridDma + 4 * word); }
};

TEST_F(Lsc, AGridIsProgrammedAndItsReadSized) {
  Boot();
  for (unsigned word = 0; word < 11; ++word) bank0().Poke32(kBlock + 4 * word, ~0u);
  for (unsigned word = 0; word < 9; ++word) bank0().Poke32(kGridDma + 4 * word, 0);
  // The corners go down to multiples of 4: (200, 200)-(1000, 2000).
  EXPECT_EQ(Step("lscprog"), 200u | 200u << 16 | 800ull << 32 | 1800ull << 48);
  EXPECT_EQ(Block(0), 0xFFFF'FFFEu) << "enabled";
  EXPECT_EQ(Block(3), 200u | 200u << 16) << "the whole word";
  EXPECT_EQ(Block(4), 1000u | 2000u << 16);
  EXPECT_EQ(Block(5), 0xFFFF'FFFEu) << "first pixel 2";
  EXPECT_EQ(Block(6), 1u << 26) << "2^32 / 64";
  EXPECT_EQ(Block(7), 1u << 26);
  EXPECT_EQ(Block(8), 0xFFFE'FFFEu) << "spacing 2, 2";
  EXPECT_EQ(Block(9), 0xE000'0001u);
  EXPECT_EQ(Block(10), 0xE000'0001u);
  EXPECT_EQ(Dma(0), 1u) << "a table address starts the read";
  EXPECT_EQ(Dma(3), 0x0001'0400u) << "RAW16, unpacked, no compander";
  EXPECT_EQ(Dma(4), 0x3000'0000u);
  EXPECT_EQ(Dma(5), 0x40u) << "stride 0x10040 as 0x40";
  // The region's start lies in cell 3 and its ends in cells 15 and 31: read from cell 2, 16
  // columns and 32 rows.
  EXPECT_EQ(Dma(7), 16u | 32u << 16);
  EXPECT_EQ(Dma(6), 2u | 2u << 16);
}

TEST_F(Lsc, StepsAreTheLowWordOfTheirQuotient) {
  Boot();
  const std::pair<uint64_t, uint32_t> cases[] = {
      {0, 0}, {1, 0x8000'0000}, {2, 0x5555'5555}, {0xFFFF'FFFF, 1}};
  for (const auto& [interval, step] : cases) {
    Step("lscintv", interval, interval);
    EXPECT_EQ(Block(6), step) << interval;
    EXPECT_EQ(Block(7), step) << interval;
  }
}

TEST_F(Lsc, DisablingStopsTheGridRead) {
  Boot();
  Step("lscenab", 1, 0x3000'0000, 1);
  EXPECT_EQ(Dma(0) & 1, 1u);
  EXPECT_EQ(Block(0) & 1, 0u);
  Step("lscenab", 0);
  EXPECT_EQ(Dma(0) & 1, 0u);
  EXPECT_EQ(Block(0) & 1, 1u) << "bypassed";
  Step("lscenab", 1, 0, 1);
  EXPECT_EQ(Dma(0) & 1, 0u) << "no table, no read";
  EXPECT_EQ(Block(0) & 1, 0u);
}

}  // namespace
