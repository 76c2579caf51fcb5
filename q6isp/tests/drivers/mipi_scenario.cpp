// The MIPI CSI-2 receiver base on a register double of its block.
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

using Mipi = drv_test::DriverScenario;

TEST_F(Mipi, RegisterOperationsWriteTheirFields) {
  Boot();
  EXPECT_EQ(Step("mipi", 0, 2), 0x2Cu << 2) << "raw 12 bits";
  EXPECT_EQ(Step("mipi", 0, 9), 0x2Bu << 2) << "any other format";
  EXPECT_EQ(Step("mipi", 7, 3), 0x2Bu << 2 | 3) << "lanes keep the type";
  // Timing 0xC5: bits 0-4 (5) at 27-31, bits 6-7 (3) at 25-26, four lanes.
  EXPECT_EQ(Step("mipi", 1, 1, 0xC5 << 8 | 3), 0x2E00'000Fu);
  EXPECT_EQ(Step("mipi", 1, 0, 1), 0x2E00'000Cu) << "off clears two lanes' bits";
  EXPECT_EQ(Step("mipi", 2, 4032, 0x1'0BD0), 4032u << 16 | 0x0BD0);
  EXPECT_EQ(Step("mipi", 3, 0), 0xFFFF'FFFFu) << "0 enables all";
  EXPECT_EQ(Step("mipi", 6), 1u) << "recovered and switched on";
}

TEST_F(Mipi, OnlyReportedBitsReachTheCallback) {
  Boot();
  EXPECT_EQ(Step("mipi", 4, 0x2001), 1ull << 40 | 1ull << 32 | 0x2001);
  EXPECT_EQ(Step("mipi", 4, 0x1000'0000), 1ull << 40 | 1ull << 32 | 0x2001) << "bit 28: cleared";
  EXPECT_EQ(Step("mipi", 8), 1u) << "one error counted";
}

TEST_F(Mipi, ARecoveryGivesUpOnAResetThatNeverEnds) {
  Boot();
  // The double keeps what is written: the reset bit reads back set.
  EXPECT_EQ(Step("mipi", 5, 0x10), 1u);
}

}  // namespace
