// The AFE block's digital gain: 16 × the frame's range-expansion gain, 0x1000 when the frame
// carries none (values worked out by hand).
#include "q6isp/filters/AFEProc/afe_gain.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

TEST(AFEGain, RangeExpansionGainInFourTwelve) {
  struct Case {
    uint16_t rangeExpansion, digital;
  };
  constexpr Case kCases[] = {
      {0, 0x1000},       // not given: 1.0
      {0x100, 0x1000},   // 1.0
      {0x180, 0x1800},   // 1.5
      {0x0C0, 0x0C00},   // 0.75
      {0x0FFF, 0xFFF0},  // the largest that fits
      {0x1000, 0xFFFF},  // 16.0 and above: saturated, not wrapped to 0
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(afe_gain::DigitalGainOf(c.rangeExpansion), c.digital) << c.rangeExpansion;
  }
}

}  // namespace
