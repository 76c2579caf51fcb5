#include "q6isp/drivers/Algorithm/3A/Q8/flash_exposure_rules.h"

#include <gtest/gtest.h>

namespace q6isp::ae {
namespace {

constexpr uint32_t k60Hz = 60 << 16;

TEST(MainFlashSplit, DarkeningTakesTheGainsThenTheIntegrationThenTheFlashPower) {
  struct Case {
    FlashExposure preflash;
    uint32_t ratio;
    FlashExposure expected;
    uint32_t power;
  } cases[] = {
      // The digital gain alone absorbs 200/256.
      {{10'000, 256, 512}, 200, {10'000, 256, 400}, 0},
      // 300 x 100/256 < 256: the digital gain drops to unity, 117 remains; the analogue gain
      // drops too (512 x 117/256 < 256), 234 remains for the integration.
      {{10'000, 512, 300}, 100, {9'140, 256, 256}, 0},
      // A quarter of 10,000 ticks is below the 5 lines of 1,000 ticks: 128 remains for the
      // flash. Predicted 200 of which the flash gives 150: (150 - 200 + 100) x 256 / 150 = 85.
      {{10'000, 256, 256}, 64, {5'000, 256, 256}, 85},
  };
  const MainFlashLimits limits{.minIntegrationLines = 5};
  for (const Case& c : cases) {
    const MainFlashSplit split = SplitMainFlash(c.preflash, c.ratio, limits, 1'000, 200, 150);
    EXPECT_EQ(split.exposure.integration, c.expected.integration) << c.ratio;
    EXPECT_EQ(split.exposure.analogGain, c.expected.analogGain) << c.ratio;
    EXPECT_EQ(split.exposure.digitalGain, c.expected.digitalGain) << c.ratio;
    EXPECT_EQ(split.powerFraction, c.power) << c.ratio;
  }
}

TEST(MainFlashSplit, FlashPowerStaysWithinItsRangeWhenTheAmbientAloneIsTooBright) {
  // Ambient 160 of a predicted 200 already exceeds the target of 100: the least power, not a
  // negative fraction that an unsigned word would turn into a random one.
  EXPECT_EQ(FlashPowerFraction(200, 40, 128), 1u);
  // Without a flash share there is nothing to scale: full power.
  EXPECT_EQ(FlashPowerFraction(200, 0, 128), 0u);
  EXPECT_EQ(FlashPowerFraction(200, -5, 128), 0u);
  // (150 - 200 + 199.2) x 256 / 150 and (10 - 100 + 99.6) x 256 / 10.
  EXPECT_EQ(FlashPowerFraction(200, 150, 255), 254u);
  EXPECT_EQ(FlashPowerFraction(100, 10, 255), 246u);
}

TEST(MainFlashSplit, LimitsAreAppliedFirstAndBrighteningRaisesTheGainsOnly) {
  const MainFlashLimits limits{
      .minEitRatio = 128, .maxIntegration = 10'000, .maxAnalogGain = 512, .maxDigitalGain = 1'024};
  // 20,000 ticks capped at 10,000 doubles the ratio: 512 brightens, the analogue gain takes x2.
  MainFlashSplit split = SplitMainFlash({20'000, 256, 256}, 256, limits, 1'000, 0, 0);
  EXPECT_EQ(split.exposure.integration, 10'000u);
  EXPECT_EQ(split.exposure.analogGain, 512u);
  EXPECT_EQ(split.exposure.digitalGain, 256u);
  // x4 from unity: x2 in the analogue gain up to its limit, the rest in the digital gain.
  split = SplitMainFlash({8'000, 256, 256}, 1'024, limits, 1'000, 0, 0);
  EXPECT_EQ(split.exposure.integration, 8'000u);
  EXPECT_EQ(split.exposure.analogGain, 512u);
  EXPECT_EQ(split.exposure.digitalGain, 512u);
  // The ratio never falls below the minimum EIT ratio: 10 becomes 128, taken by the integration.
  split = SplitMainFlash({8'000, 256, 256}, 10, limits, 1'000, 0, 0);
  EXPECT_EQ(split.exposure.integration, 4'000u);
  EXPECT_EQ(split.powerFraction, 0u);
}

// Sensor S at 42 MHz saved; sensor I at 24 MHz active, 640-tick lines, 1,250 lines a frame: one
// 60 Hz flicker period there is 200,000 ticks, a frame 800,000.
constexpr ConfigurationTiming kStored{.clockRate = 42'000'000};
constexpr ConfigurationTiming kActive{
    .clockRate = 24'000'000, .lineLength = 640, .frameLines = 1'250, .maxHighAGC = 4'096};

TEST(ConvertToConfiguration, WholeFlickerPeriodsNoLongerThanAFrame) {
  struct Case {
    uint64_t eit;
    uint32_t maxHighAGC;
    uint64_t exposure;
    uint32_t gain;
  } cases[] = {
      // 571,428 ticks in the new clock: two whole periods and the rest in gain.
      {1'000'000, 4'096, 400'000, 365},
      // 1,714,285 ticks: one frame of four periods, the gain capped.
      {3'000'000, 4'096, 800'000, 548},
      {3'000'000, 512, 800'000, 512},
      // Below one period (and 28,571 ticks below one of its tenth): whole lines instead of none,
      // with the gain making up the rest, where whole periods would leave a black frame.
      {50'000, 4'096, 28'160, 259},
      {300'000, 4'096, 170'880, 256},
      // Below one line: one line.
      {100, 4'096, 640, 22},
  };
  for (const Case& c : cases) {
    ConfigurationTiming active = kActive;
    active.maxHighAGC = c.maxHighAGC;
    const ConvertedExposure out =
        ConvertToConfiguration(c.eit, {.integration = c.eit}, {}, kStored, active, k60Hz);
    EXPECT_EQ(out.main.integration, c.exposure) << c.eit;
    EXPECT_EQ(out.main.analogGain, c.gain) << c.eit;
    EXPECT_EQ(out.main.digitalGain, 256u);
    EXPECT_EQ(out.frameLines, 1'250u);
  }
}

TEST(ConvertToConfiguration, BinningAndTheShortExposureCarryOver) {
  ConfigurationTiming stored = kStored;
  stored.binningGain = 256;
  ConfigurationTiming active = kActive;
  active.binningGain = 128;
  // Half the binning gain halves the EIT: 1,400,000 ticks become 400,000 in the new clock.
  const FlashExposure saved{.integration = 400'000, .analogGain = 256, .digitalGain = 256};
  ConvertedExposure out = ConvertToConfiguration(1'400'000, saved, {}, stored, active, k60Hz);
  EXPECT_EQ(out.eit, 400'000u);
  EXPECT_EQ(out.main.integration, 400'000u);

  // A quarter of 400,000 is below a period: it stays 100,000 at the main gain rather than
  // rounding to nothing.
  const SavedSifr quarter{.on = 1, .exposure = 100'000, .analogGain = 256, .digitalGain = 256};
  out = ConvertToConfiguration(1'400'000, saved, quarter, stored, active, k60Hz);
  EXPECT_EQ(out.sifr.exposure, 100'000u);
  EXPECT_EQ(out.sifr.analogGain, 256);
  EXPECT_EQ(out.sifr.digitalGain, 256);
  EXPECT_EQ(out.sifrRDOffset, 625u);

  // 0.6 of one frame (800,000 at gain 548) is 480,000: two periods, the gain raised 480 / 400.
  const SavedSifr most{.on = 1, .exposure = 240'000, .analogGain = 256, .digitalGain = 256};
  out = ConvertToConfiguration(3'000'000, saved, most, kStored, kActive, k60Hz);
  EXPECT_EQ(out.main.integration, 800'000u);
  EXPECT_EQ(out.sifr.exposure, 400'000u);
  EXPECT_EQ(out.sifr.analogGain, 657);
}

}  // namespace
}  // namespace q6isp::ae
