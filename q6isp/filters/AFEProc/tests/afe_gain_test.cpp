// The AFE block's gains from a frame (values worked out by hand): the digital gain, 16 × the
// range-expansion gain or 0x1000 when the frame carries none; the third gain × the gain factor
// >> 8, or 0x100 when either is 0.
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

TEST(AFEGain, ThirdGainTakesTheFramesGainFactor) {
  struct Case {
    uint16_t third;
    uint32_t factor, gain;
  };
  constexpr Case kCases[] = {
      {0x200, 0x100, 0x200},               // factor 1.0
      {0x200, 0x180, 0x300},               // 2.0 × 1.5
      {0x200, 0, 0x100},                   // no factor: 1.0, not the third gain alone
      {0, 0x180, 0x100},                   // no third gain
      {0xFFFF, 0xFFFF'FFFF, 0xFFFF'FFFF},  // past 32 bits: saturated
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(afe_gain::ThirdGainOf(c.third, c.factor), c.gain) << c.third << " " << c.factor;
  }
}

}  // namespace
