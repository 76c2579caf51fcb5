// A gain-offset-clip block against the register banks of the model: each field in its word and
// bits, the bits around them kept, the region's corners on multiples of 4, the clip counts, and
// the bank in use.
#include <cstdint>

#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

constexpr uint64_t kBlock = 0x20000 + 0x250;
constexpr unsigned kWords = 33;

class Goc : public drv_test::DriverScenario {
 protected:
  rig::Storage& bank(unsigned n) { return camera.banks().bank(n); }
  uint32_t At(unsigned n, unsigned word) { return bank(n).Peek32(kBlock + 4 * word); }
  void Fill(unsigned n, uint32_t value) {
    for (unsigned word = 0; word < kWords; ++word) bank(n).Poke32(kBlock + 4 * word, value);
  }
};

TEST_F(Goc, FieldsLandInTheirChannelsWordsAndKeepTheRest) {
  Boot();
  Fill(0, ~0u);
  // (5, 6)-(101, 99) is programmed as (4, 4)-(100, 96).
  EXPECT_EQ(Step("gocprog", 0), 4u | 4u << 16 | 96ull << 32 | 92ull << 48);
  EXPECT_EQ(At(0, 0), 0xFFFF'FFFEu) << "enabled: bypass clear";
  EXPECT_EQ(At(0, 3), 0xE004'E004u);
  EXPECT_EQ(At(0, 4), 0xE060'E064u);
  EXPECT_EQ(At(0, 5 + 2), 0x1234u) << "the whole gain word";
  EXPECT_EQ(At(0, 9 + 1), 0xFFFE'0040u) << "offset A cut to 17 bits";
  EXPECT_EQ(At(0, 13 + 1), 0xFFFF'FFFFu);
  EXPECT_EQ(At(0, 17 + 3), 0xFFFE'ABCDu) << "clip low, 17 bits";
  EXPECT_EQ(At(0, 21 + 3), 0xFFFF'2345u) << "clip high, 16 bits";
  EXPECT_EQ(At(0, 5), 0xFFFF'FFFFu) << "other channels untouched";

  bank(0).Poke32(kBlock + 4 * (25 + 1), 0xFFC0'0123);
  bank(0).Poke32(kBlock + 4 * (29 + 1), 0x003F'FFFF);
  EXPECT_EQ(Step("goccount", 1), 0x123u | 0x3F'FFFFull << 32) << "22-bit counts";
}

TEST_F(Goc, TheSelectedBankIsTheOneProgrammed) {
  Boot();
  Fill(0, 0);
  Fill(1, 0);
  Step("gocprog", 1);
  EXPECT_EQ(At(1, 3), 0x0004'0004u);
  EXPECT_EQ(At(1, 5 + 2), 0x1234u);
  EXPECT_EQ(At(0, 5 + 2), 0u) << "bank 0 untouched";
  Step("gocenab", 0);
  EXPECT_EQ(At(1, 0), 1u) << "bypassed";
}

}  // namespace
