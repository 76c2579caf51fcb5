#include "q6isp/drivers/FOCUS/closed_loop/end_stop_clamp.h"

#include <gtest/gtest.h>

namespace closed_loop {
namespace {

constexpr int32_t kMicron = 256;

// Runs `calls` steps toward `target` while the lens rests at `measured`; returns the last output.
int32_t Hold(CEndStopClamp& clamp, int32_t target, int32_t measured, int calls) {
  int32_t out = 0;
  for (int i = 0; i < calls; ++i) out = clamp.Compute(target, measured).target;
  return out;
}

TEST(EndStopClamp, PassThroughOnlyAppliesTheCalibratedStops) {
  CEndStopClamp ad5844(kAD5844EndStops);
  ad5844.SetCalibratedStops(-20 * kMicron, 300 * kMicron);
  EXPECT_EQ(ad5844.Compute(400 * kMicron, 0).target, 300 * kMicron);
  EXPECT_EQ(ad5844.Compute(-50 * kMicron, 0).target, -20 * kMicron);
  // A top stop of 0 is a stop like any other here.
  ad5844.SetCalibratedStops(-20 * kMicron, 0);
  EXPECT_EQ(ad5844.Compute(5000, 0).target, 0);

  CEndStopClamp ad5843(kAD5843EndStops);
  ad5843.SetCalibratedStops(0, 0);
  EXPECT_EQ(ad5843.Compute(5000, 0).target, 5000);
  EXPECT_EQ(ad5843.lastClampTarget(), 5000);
}

TEST(EndStopClamp, LearnsTheBottomStopOnceWhenTheLensRestsAboveTheTarget) {
  // Target 20 µm, lens resting at 25 µm: the miss is -5 µm, so the stop is 25 + 10 µm. The first
  // call sees a steady output (0 and 0), the second a move; from then on the counter runs and
  // weighs the miss once it passes the settle limit of 60: on call 63.
  CEndStopClamp clamp(kAD5844EndStops);
  clamp.SetCalibratedStops(-100 * kMicron, 450 * kMicron);
  clamp.SetMode(CEndStopClamp::kLearn);
  EXPECT_EQ(Hold(clamp, 20 * kMicron, 25 * kMicron, 62), 20 * kMicron);
  EXPECT_EQ(clamp.bottomEndStop(), -100 * kMicron);
  EXPECT_TRUE(clamp.bottomArmed());
  const int32_t learnt = Hold(clamp, 20 * kMicron, 25 * kMicron, 1);
  EXPECT_NEAR(clamp.bottomEndStop(), 35 * kMicron, 4);
  EXPECT_EQ(learnt, clamp.bottomEndStop());
  EXPECT_FALSE(clamp.bottomArmed());
  EXPECT_EQ(clamp.learnedCount(), 0);  // the AD5844 does not count

  // A second episode lower down changes nothing until mode 2 re-arms.
  const int32_t first = clamp.bottomEndStop();
  Hold(clamp, 10 * kMicron, 30 * kMicron, 200);
  EXPECT_EQ(clamp.bottomEndStop(), first);
  clamp.SetMode(CEndStopClamp::kRelearn);
  EXPECT_EQ(clamp.bottomEndStop(), -110 * kMicron);
  EXPECT_EQ(clamp.topEndStop(), 470 * kMicron);
  EXPECT_TRUE(clamp.bottomArmed());
  EXPECT_EQ(clamp.settleLimit(), 10);
}

TEST(EndStopClamp, ModeTwoLearnsOnTheThirtyFirstSteadyCall) {
  // Target 20 µm, lens at 40 µm: bottom = 40 + 10 µm. With the settle limit of 10 the miss counts
  // as soon as the watch starts, on steady call 31 (call 33 counting the first two).
  CEndStopClamp clamp(kROHM64305EndStops);
  clamp.SetMode(CEndStopClamp::kRelearn);
  EXPECT_EQ(Hold(clamp, 20 * kMicron, 40 * kMicron, 32), 20 * kMicron);
  EXPECT_TRUE(clamp.bottomArmed());
  EXPECT_NEAR(Hold(clamp, 20 * kMicron, 40 * kMicron, 1), 50 * kMicron, 4);
  EXPECT_NEAR(clamp.bottomEndStop(), 50 * kMicron, 4);
  EXPECT_EQ(clamp.learnedCount(), 1);
  EXPECT_EQ(Hold(clamp, 20 * kMicron, 40 * kMicron, 5), clamp.bottomEndStop());
}

TEST(EndStopClamp, LearnsTheTopStopWellAboveTheBottom) {
  // Target 300 µm, lens stuck at 280 µm: top = 280 - 10 µm, seen through the low-pass whose gain
  // at rest is 0.2734 / 0.2733: 280 x 256 x 1.000366 - 2560 = 69146.
  CEndStopClamp clamp(kAD5843EndStops);
  clamp.SetMode(CEndStopClamp::kRelearn);
  Hold(clamp, 300 * kMicron, 280 * kMicron, 40);
  EXPECT_NEAR(clamp.topEndStop(), 69146, 4);
  EXPECT_FALSE(clamp.topArmed());
  EXPECT_EQ(Hold(clamp, 300 * kMicron, 280 * kMicron, 3), clamp.topEndStop());
}

TEST(EndStopClamp, MissSizeRuleIgnoresTheSignAndBoundsTheTop) {
  // The lens rests 5 µm below a 20 µm target: only the miss-size rule takes that, and puts the
  // bottom 10 µm above the rest, at 25 µm.
  CEndStopClamp signed5843(kAD5843EndStops);
  CEndStopClamp any5842(kAD5842EndStops);
  for (CEndStopClamp* clamp : {&signed5843, &any5842}) {
    clamp->SetMode(CEndStopClamp::kLearn);
    Hold(*clamp, 20 * kMicron, 15 * kMicron, 100);
  }
  EXPECT_TRUE(signed5843.bottomArmed());
  EXPECT_FALSE(any5842.bottomArmed());
  EXPECT_NEAR(any5842.bottomEndStop(), 25 * kMicron, 4);

  // A top 420 µm above the bottom is out of the miss-size rule's reach, not of the other's.
  CEndStopClamp far5843(kAD5843EndStops);
  CEndStopClamp far5842(kAD5842EndStops);
  for (CEndStopClamp* clamp : {&far5843, &far5842}) {
    clamp->SetMode(CEndStopClamp::kRelearn);
    Hold(*clamp, 330 * kMicron, 320 * kMicron, 100);
  }
  EXPECT_FALSE(far5843.topArmed());
  EXPECT_TRUE(far5842.topArmed());
  EXPECT_EQ(far5842.settleLimit(), 60);
}

TEST(EndStopClamp, HuntingLensRearmsThenCountsWhenRetriesRunOut) {
  // The lens swings between 10 and 50 µm around a target near the bottom, three steps each way
  // (the low-pass sums two measurements, so a two-step swing would look steady): never learnt.
  CEndStopClamp clamp(kROHM64305EndStops);
  clamp.SetMode(CEndStopClamp::kRelearn);
  for (int i = 0; i < 6000; ++i) {
    (void)clamp.Compute(20 * kMicron, (i % 6 < 3 ? 10 : 50) * kMicron);
  }
  EXPECT_EQ(clamp.retryCount(), 100);
  EXPECT_EQ(clamp.settleLimit(), 40);
  EXPECT_GT(clamp.learnedCount(), 0);
  EXPECT_TRUE(clamp.bottomArmed());
  EXPECT_TRUE(clamp.topArmed());
  clamp.SetMode(CEndStopClamp::kPassThrough);
  EXPECT_EQ(clamp.retryCount(), 0);
}

TEST(EndStopClamp, GainFollowsLargeTargetMovesInEveryMode) {
  CEndStopClamp clamp(kAD5844EndStops);
  clamp.SetCalibratedStops(-100 * kMicron, 450 * kMicron);
  clamp.SetGainSchedule({.enabled = true, .c0 = 1.0f, .c1 = 0.0002f, .innerLoopGain = 6.0f});
  struct Step {
    int32_t target;
    std::optional<uint32_t> reg;
  };
  const Step steps[] = {
      // 0 -> 100 µm: factor 1.02, gain 6.12, x 16384 = 100270.08.
      {100 * kMicron, 100270},
      {100 * kMicron, std::nullopt},
      // Exactly 10 µm is not more than 10 µm.
      {110 * kMicron, std::nullopt},
      // -> 400 µm: factor 1.08 limited to 1.05: 6.3 x 16384 = 103219.2.
      {400 * kMicron, 103219},
      // -> -400 µm: factor 0.92 limited to 0.95: 5.7 x 16384 = 93388.8.
      {-400 * kMicron, 93388},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(clamp.Compute(step.target, 0).gainRegister, step.reg) << step.target;
    EXPECT_EQ(clamp.lastClampTarget(), step.target);
  }
  clamp.SetGainSchedule({.enabled = true, .c0 = 1.0f, .c1 = 0.0f, .innerLoopGain = 20.0f});
  EXPECT_EQ(clamp.Compute(0, 0).gainRegister, 10 * 16384u);
  EXPECT_EQ(InnerLoopGainRegister(40.0f), (40u * 16384u) & 0x7FFFF);

  CEndStopClamp without(kAD5843EndStops);
  without.SetGainSchedule({.enabled = true, .c0 = 1.0f, .c1 = 0.0f, .innerLoopGain = 6.0f});
  EXPECT_FALSE(without.Compute(100 * kMicron, 0).gainRegister);
}

}  // namespace
}  // namespace closed_loop
