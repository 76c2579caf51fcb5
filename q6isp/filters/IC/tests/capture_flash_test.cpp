// The flash sequence's arithmetic: the cool-down after a main flash and the main flash's pulse.
#include "q6isp/filters/IC/capture_flash.h"

#include <gtest/gtest.h>

namespace {

using capture_flash::CoolDownMs;
using capture_flash::MainFlashPulse;

// The expected value is frames × duration × 256,000 / rate, rounded down, with the rate in 1/256
// frames a second: 2 × 10 × 256,000 / 7,680 = 666.67 gives 666. The 200 ms fallback replaces a
// missing duration or rate, not a missing frame count: no frames gives 0.
TEST(FlashCoolDown, FramesOverDurationAndRateElse200Ms) {
  struct Case {
    const char* what;
    uint32_t frames, first, second, rate, ms;
  };
  const Case cases[] = {
      {"two frames, duration 10, 30 fps", 2, 0, 10, 7680, 666},
      {"no usable duration", 2, 0xFFFF'FFFF, 10, 7680, 200},
      {"second duration 0", 2, 0, 0, 7680, 200},
      {"frame rate 0", 2, 0, 10, 0, 200},
      {"large product does not overflow", 255, 0, 0xFFFF'FFFF, 0xFFFF, 0},
      {"no frames", 0, 0, 10, 7680, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CoolDownMs(c.frames, c.first, c.second, c.rate), c.ms) << c.what;
  }
}

TEST(FlashPulse, PulseModeEndsAMarginBeforeTheExposureEnds) {
  // Start is exposure − margin − flash-on: 30,000 − 500 − 4,000 = 25,500.
  const auto pulse = MainFlashPulse(true, 30'000, 10'000, 500, 4'000);
  EXPECT_FLOAT_EQ(pulse.start, 25'500.0F);
  EXPECT_FLOAT_EQ(pulse.length, 4'000.0F);
  EXPECT_FALSE(pulse.tooLong);
  // 8,000 + 500 + 2,000 = 10,500, more than the exposure of 10,000.
  EXPECT_TRUE(MainFlashPulse(true, 10'000, 8'000, 500, 2'000).tooLong)
      << "readout + margin + flash-on past the exposure";
  const auto plain = MainFlashPulse(false, 30'000, 10'000, 500, 4'000);
  // Negative: the flash is lit 1,800 before the exposure starts.
  EXPECT_FLOAT_EQ(plain.start, -1'800.0F);
  EXPECT_FLOAT_EQ(plain.length, 42'400.0F) << "exposure + readout + 2400";
  EXPECT_FALSE(plain.tooLong);
}

}  // namespace
