// The light checksum, against sums worked out by hand.
#include "vrn/marlo/checksum.h"

#include <array>

#include <gtest/gtest.h>

namespace {

TEST(Checksum, FoldsTheWordsThatFit) {
  constexpr std::array<uint32_t, 6> kWords = {0x1234'0001, 0x0000'0010, 0x0F00'0100,
                                              0x0000'1000, 0xFFFF'0000, 0x0000'0002};
  struct Case {
    size_t length;
    uint32_t count, stride;
    uint16_t sum;
    uint32_t count_after;
  };
  constexpr Case kCases[] = {
      {24, 6, 1, 0xF3D8, 6},  // All: 0xE2CB1113.
      {24, 3, 2, 0xE3CA, 3},  // Words 0, 2 and 4: 0xE2CB0101.
      {24, 4, 2, 0xE3CA, 3},  // The fourth would lie past the end.
      {10, 6, 1, 0x1225, 2},  // Half a word is no word.
      {24, 5, 0, 0x1235, 5},  // The first word five times.
      {0, 3, 0, 0, 0},        // Not even that.
      {24, 0, 1, 0, 0},
  };
  for (const Case& c : kCases) {
    uint32_t count = c.count;
    EXPECT_EQ(CRC16Light(kWords.data(), c.length, &count, c.stride), c.sum)
        << c.length << " bytes, " << c.count << " every " << c.stride;
    EXPECT_EQ(count, c.count_after);
  }
}

}  // namespace
