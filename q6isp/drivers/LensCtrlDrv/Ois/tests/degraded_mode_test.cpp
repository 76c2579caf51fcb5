// The degraded mode judged against its closed forms: the window's bias, the integral of the rate
// against it, and the phases and configurations that write nothing.
#include <gtest/gtest.h>

#include "q6isp/drivers/LensCtrlDrv/Ois/DegradedOISMode.h"

namespace {

constexpr float kUntouched = -12345.0f;

struct Sample {
  float x = kUntouched;
  float y = kUntouched;
};

Sample Update(DegradedOISMode& mode, uint32_t phase, float inX, float inY, float baseX = 0,
              float baseY = 0) {
  const DegradedOISModeInputs inputs{phase, inX, inY, baseX, baseY};
  Sample out;
  mode.update(&inputs, &out.x, &out.y);
  return out;
}

TEST(DegradedOISMode, WindowLengthsThatDoNotFitLeaveItInvalidAndWriteNothing) {
  for (const auto [n, l] : {std::pair{60u, 60u}, std::pair{200u, 100u}}) {
    DegradedOISMode mode("DegradedOISMode", nullptr);
    DegradedOISModeConfigParams config = DegradedOISMode::Defaults();
    config.windowLength = n;
    config.lag = l;
    mode.setParams(&config);
    EXPECT_EQ(mode.isValid(), 0);
    const Sample out = Update(mode, 7, 1, 1);
    EXPECT_EQ(mode.resultCode(), DegradedOISMode::kInvalidConfiguration);
    EXPECT_EQ(out.x, kUntouched);
    EXPECT_NE(mode.errors() & 0x81, 0u);
  }
}

TEST(DegradedOISMode, InactivePhasesWriteNothingAndTheFirstSampleOnlyRecords) {
  DegradedOISMode mode("DegradedOISMode", nullptr);
  for (const uint32_t phase : {0u, 4u, 9u}) {
    const Sample out = Update(mode, phase, 5, 5);
    EXPECT_EQ(mode.resultCode(), DegradedOISMode::kInactive);
    EXPECT_EQ(out.x, kUntouched);
  }
  const Sample first = Update(mode, 7, 5, 5, 3, 4);
  EXPECT_EQ(first.x, 0.0f);
  EXPECT_EQ(first.y, 0.0f);
}

/// Constant rates b during phase 7 give a valid bias once the window and the spread window are
/// full; in phase 1 the correction is the integral of (rate - b) over the episode.
TEST(DegradedOISMode, CorrectionIsTheIntegralOfTheRateAgainstTheWindowsBias) {
  DegradedOISMode mode("DegradedOISMode", nullptr);
  DegradedOISModeConfigParams config = DegradedOISMode::Defaults();
  config.filterCorrections = 0;
  mode.setParams(&config);
  mode.reset();
  constexpr float kBiasX = 40.0f, kBiasY = -25.0f;
  // N + L samples fill the window; then M decimated means of 15 samples fill the spread window.
  const int prime = 1 + 260 + 15 * 10;
  for (int i = 0; i < prime; ++i) Update(mode, 7, kBiasX, kBiasY, 7, 8);
  EXPECT_EQ(mode.resultCode(), DegradedOISMode::kPassThrough);

  const Sample start = Update(mode, 1, kBiasX + 10, kBiasY - 4, 7, 8);
  EXPECT_EQ(mode.resultCode(), DegradedOISMode::kEpisodeStart);
  EXPECT_EQ(mode.biasIsValid(), 1);
  EXPECT_FLOAT_EQ(start.x, 7);
  EXPECT_FLOAT_EQ(start.y, 8);
  Sample last;
  for (int k = 1; k <= 100; ++k) last = Update(mode, 1, kBiasX + 10, kBiasY - 4, 7, 8);
  EXPECT_EQ(mode.resultCode(), DegradedOISMode::kWithBias);
  EXPECT_NEAR(last.x, 7 + 100 * 10 / 200.0f, 1e-3);
  EXPECT_NEAR(last.y, 8 - 100 * 4 / 200.0f, 1e-3);
}

TEST(DegradedOISMode, WithoutAFullWindowNoBiasIsValidAndTheBasesPassThrough) {
  DegradedOISMode mode("DegradedOISMode", nullptr);
  for (int i = 0; i < 100; ++i) Update(mode, 7, 1, 1, 2, 3);
  Update(mode, 8, 1, 1, 2, 3);
  EXPECT_EQ(mode.resultCode(), DegradedOISMode::kEpisodeStart);
  EXPECT_EQ(mode.biasIsValid(), 0);
  const Sample out = Update(mode, 8, 1, 1, 2, 3);
  EXPECT_EQ(mode.resultCode(), DegradedOISMode::kNoBias);
  EXPECT_FLOAT_EQ(out.x, 2);
  EXPECT_FLOAT_EQ(out.y, 3);
}

/// Position inputs are differentiated at the sample rate: a ramp of v per second gives the bias
/// v, and a later step of the ramp shows as the distance from the episode's start less the
/// elapsed time times the bias. Modes 1 and 3 take the plain integral of (rate - mean) instead.
TEST(DegradedOISMode, PositionsAgainstTheBiasAndThePlainIntegral) {
  struct Case {
    uint32_t mode;
    uint32_t result;
  };
  for (const Case c :
       {Case{0, DegradedOISMode::kWithBias}, Case{1, DegradedOISMode::kPlainIntegral}}) {
    DegradedOISMode mode("DegradedOISMode", nullptr);
    DegradedOISModeConfigParams config = DegradedOISMode::Defaults();
    config.inputsAreRates = 0;
    config.filterCorrections = 0;
    config.mode = c.mode;
    mode.setParams(&config);
    mode.reset();
    constexpr float kSpeed = 20.0f;  // Per second: 0.1 a sample at 200 samples a second.
    int k = 0;
    const auto at = [&](float extra) { return kSpeed * static_cast<float>(k++) / 200 + extra; };
    for (int i = 0; i < 1 + 260 + 150; ++i) Update(mode, 7, at(0), at(0));
    const float start = kSpeed * static_cast<float>(k) / 200;
    Update(mode, 1, at(0), at(0));
    EXPECT_EQ(mode.resultCode(), DegradedOISMode::kEpisodeStart);
    Sample out;
    for (int i = 0; i < 40; ++i) out = Update(mode, 1, at(5), at(-5));
    EXPECT_EQ(mode.resultCode(), c.result) << c.mode;
    // 40 samples on: the ramp's own travel is the bias's, the 5 added at once is the correction
    // (the plain integral: the same step, as (rate - mean) / rate sums it).
    EXPECT_NEAR(out.x, 5, 0.05) << c.mode << " " << start;
    EXPECT_NEAR(out.y, -5, 0.05) << c.mode;
  }
}

TEST(DegradedOISModeBuffer, HoldsTheSumOfTheNSamplesEndingLAgo) {
  DegradedOISModeBuffer buffer;
  ASSERT_EQ(buffer.setParams(4, 2), 0u);
  for (int i = 1; i <= 20; ++i) {
    buffer.exchange(static_cast<float>(i));
    // Samples 1..i-2 before the buffer is full, then the last four of them.
    const int newest = i - 2;
    const int oldest = std::max(1, newest - 3);
    const float expected = newest < 1 ? 0.0f : (oldest + newest) * (newest - oldest + 1) / 2.0f;
    EXPECT_FLOAT_EQ(buffer.sum(), expected) << i;
  }
}

TEST(DegradedOISModeIIRFilter, NormalisesByA0AndRefusesAZeroOne) {
  DegradedOISModeIIRFilter filter;
  const DegradedOISModeIIRFilterConfigParams zero{.order = 1, .b0 = 1, .a0 = 0};
  EXPECT_EQ(filter.setParams(&zero), DegradedOISModeIIRFilter::kErrorConfig);
  EXPECT_EQ(filter.isReady(), 0);
  const DegradedOISModeIIRFilterConfigParams twice{
      .order = 1, .b0 = 2, .b1 = -2, .b2 = 0, .a0 = 2, .a1 = -1, .a2 = 0};
  ASSERT_EQ(filter.setParams(&twice), 0u);
  // y = x - x1 + 0.5 y1.
  EXPECT_FLOAT_EQ(filter.update(1), 1);
  EXPECT_FLOAT_EQ(filter.update(1), 0.5f);
  EXPECT_FLOAT_EQ(filter.update(1), 0.25f);
}

}  // namespace
