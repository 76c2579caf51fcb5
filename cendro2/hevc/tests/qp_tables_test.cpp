// The pipe's QP look-up tables, against the values that the scale and counts give by hand.
#include <array>
#include <cstddef>

#include <gtest/gtest.h>

#include "cendro2/hevc/hevc_qp_tables.h"

namespace cendro {
namespace {

struct Tables {
  alignas(8) std::array<std::byte, 0x60> shadow{};
  hal::Window window = hal::Window::Over(shadow);

  uint32_t a(unsigned i) const { return window.read32(4 * i); }
  uint32_t b(unsigned i) const { return window.read32(0x40 + 4 * i); }
};

TEST(HevcQpTables, UnitScaleKeepsTheConstantsAndFillsTheRest) {
  Tables t;
  generateQpLutVarForHardware(t.window, 1024, 7, 4);
  const uint32_t a[] = {593, 365, 237, 161, 114, 84, 50};
  for (unsigned i = 0; i < 16; ++i) EXPECT_EQ(t.a(i), i < 7 ? a[i] : 0u) << "A " << i;
  const uint32_t b[] = {1889, 3756, 8124, 16257, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  for (unsigned i = 0; i < 8; ++i) EXPECT_EQ(t.b(i), b[i]) << "B " << i;
}

TEST(HevcQpTables, ScaleRoundsToTheNearestAndEntriesKeepTwentyBits) {
  Tables t;
  // 593 x 1536 / 1024 = 889.5, which rounds up; 16257 x 2^20 / 1024 wraps to 20 bits.
  generateQpLutVarForHardware(t.window, 1536, 1, 0);
  EXPECT_EQ(t.a(0), 890u);
  EXPECT_EQ(t.a(1), 0u);
  EXPECT_EQ(t.b(0), 0xFFFFu);
  generateQpLutVarForHardware(t.window, 1u << 20, 0, 8);
  EXPECT_EQ(t.b(7), (16257u << 10) & 0xFFFFF);
}

}  // namespace
}  // namespace cendro
