#include "q6isp/drivers/FOCUS/closed_loop/velocity_filter.h"

#include <gtest/gtest.h>

namespace closed_loop {
namespace {

TEST(VelocityFilter, LowPassStartsAtTheFirstTargetAndSettlesOnIt) {
  CVelocityFilter filter;
  // First step: (0 + 100) x 0.11216024 + 100 x 0.7756795; then (100 + 100) x 0.11216024 + the
  // last output x 0.7756795. A move counts its step after the filter, as the drivers do.
  const float expected[] = {88.78398f, 91.29997f, 93.25157f};
  for (float value : expected) {
    EXPECT_NEAR(filter.SmoothTarget(100.0f), value, 1e-4f);
    (void)filter.WarmingUp();
  }
  // Until a step is counted, each call starts again from its target.
  CVelocityFilter fresh;
  EXPECT_NEAR(fresh.SmoothTarget(100.0f), 88.78398f, 1e-4f);
  EXPECT_FLOAT_EQ(fresh.SmoothTarget(100.0f), 100.0f);
  for (int i = 0; i < 200; ++i) filter.SmoothTarget(100.0f);
  EXPECT_NEAR(filter.filtered(), 100.0f, 1e-3f);
  EXPECT_FLOAT_EQ(filter.previousTarget(), 100.0f);
}

TEST(VelocityFilter, WarmUpCountsFourStepsThenStops) {
  CVelocityFilter filter;
  for (int16_t step = 1; step <= 4; ++step) {
    EXPECT_TRUE(filter.WarmingUp());
    EXPECT_EQ(filter.steps(), step);
  }
  EXPECT_FALSE(filter.WarmingUp());
  EXPECT_EQ(filter.steps(), 4);
  filter.Restart();
  EXPECT_EQ(filter.steps(), 0);
  EXPECT_FLOAT_EQ(filter.SmoothTarget(50.0f), 50.0f * 0.11216024f + 50.0f * 0.7756795f);
}

TEST(VelocityFilter, DampingFollowsTheMeasuredVelocityAndDecays) {
  CVelocityFilter filter;
  filter.TakeMeasured(1000.0f);
  EXPECT_FLOAT_EQ(filter.VelocityOf(1002.0f), 2.0f);
  EXPECT_FLOAT_EQ(filter.Damp(-1.5f, 2.0f), -3.0f);
  EXPECT_FLOAT_EQ(filter.Damp(-1.5f, filter.VelocityOf(1002.0f)), -3.0f * 0.04321f);
  EXPECT_FLOAT_EQ(filter.Decay(), -3.0f * 0.04321f * 0.04321f);
  EXPECT_FLOAT_EQ(filter.previousMeasured(), 1002.0f);
}

}  // namespace
}  // namespace closed_loop
