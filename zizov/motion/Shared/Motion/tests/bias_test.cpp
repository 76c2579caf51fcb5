/*
 * Checks the nominal sample intervals, the gyro bias filter and the segmented bias table against
 * fixed expected values. The filter tests fill one window and offer it repeatedly, since update
 * leaves the choice of window to its caller. The table tests share a command whose entries are
 * simple counts, so an expected value can be read off an index. Each test builds its own objects
 * and none relies on another having run.
 */
#include <gtest/gtest.h>

#include "zizov/motion/Shared/Motion/bias/TZBiasModel.h"
#include "zizov/motion/Shared/Motion/bias/TZGyroBiasFilter.h"
#include "zizov/motion/Shared/Motion/bias/TZGyroInterval.h"

namespace tz {
namespace {

TEST(NominalInterval, TheNearestRateWinsAndTiesGoToTheLonger) {
  struct Case {
    uint32_t measured, nominal;
    uint16_t lower, upper;
    bool pass_through;
  };
  // 1125 is midway between 1000 and 1250 and must give the longer, while 1124 still gives 1000.
  // Past 28571 no nominal value applies: 30000 comes back as itself, marked as passed through.
  const Case cases[] = {
      {1124, 1000, 0, 1125, false},        {1125, 1250, 1125, 1875, false},
      {900, 1000, 0, 1125, false},         {19000, 20000, 15000, 65535, false},
      {28571, 20000, 15000, 65535, false}, {30000, 30000, 28571, 65535, true},
  };
  for (const Case& c : cases) {
    const TZNominalInterval n = TZNominalInterval::For(c.measured);
    EXPECT_EQ(n.nominal, c.nominal) << c.measured;
    EXPECT_EQ(n.lower, c.lower) << c.measured;
    EXPECT_EQ(n.upper, c.upper) << c.measured;
    EXPECT_EQ(n.pass_through, c.pass_through) << c.measured;
  }
}

/// A filter with a window of `count` samples of `rate` +- `spread`, alternating.
struct Still {
  TZGyroBiasFilter filter;
  TZBiasWindow window;
  // With an even count the mean is the rate and the population variance is the spread squared,
  // which the noise case below relies on; an odd count would shift the mean.
  Still(size_t count, float rate, float spread) {
    for (size_t i = 0; i < count; ++i) window.push(rate + (i % 2 ? spread : -spread));
  }
};

TEST(GyroBiasFilter, OnlyAFullStillWindowUpdates) {
  // One sample short of thirty must fail even with no spread at all and the stillness flag set.
  Still short_window(29, 0.01f, 0.0f);
  EXPECT_FALSE(short_window.filter.update(0, short_window.window, true, false));
  Still still(30, 0.01f, 0.0f);
  ASSERT_TRUE(still.filter.update(0, still.window, true, false));
  // Gain 0.004 / (0.004 + 3.3333334e-5) towards the window's mean.
  const float gain = 0.004f / (0.004f + 3.3333334e-5f);
  // The gain is about 0.99174, so one update takes the bias to 0.0099174 and cuts the variance
  // from 0.004 to about 3.3e-5.
  EXPECT_NEAR(still.filter.dbias()[0], gain * 0.01f, 1e-7);
  EXPECT_NEAR(still.filter.variance()[0], 0.004f * (1 - gain), 1e-9);
  // A population variance of 1.3e-6 blocks the update unless every axis is still.
  Still noisy(30, 0.01f, std::sqrt(1.3e-6f));
  EXPECT_FALSE(noisy.filter.update(0, noisy.window, false, false));
  EXPECT_TRUE(noisy.filter.update(0, noisy.window, true, false));
  // A mean off by 0.06 rad/s blocks it; the relaxed mode takes up to 0.49.
  Still offset(30, 0.07f, 0.0f);
  EXPECT_FALSE(offset.filter.update(0, offset.window, false, false));
  EXPECT_TRUE(offset.filter.update(0, offset.window, false, true));
}

TEST(GyroBiasFilter, AShortGapGrowsTheVarianceAndALongOneStartsCold) {
  Still still(30, 0.01f, 0.0f);
  // Repeated updates bring the variance well below its initial value, so the small growth and the
  // later return to the start can be told apart.
  for (int i = 0; i < 50; ++i) (void)still.filter.update(0, still.window, true, false);
  const float p = still.filter.variance()[0];
  still.filter.reset(600'000'000);
  // 600 s is a third of 1800 s and adds about 1.17e-6, far more than the tolerance.
  EXPECT_NEAR(still.filter.variance()[0], p + 3.5e-6f * 600.0f / 1800.0f, 1e-9);
  EXPECT_NE(still.filter.dbias()[0], 0.0f);
  // This is 1800 s after the previous reset, long enough that bias, variance and model are all
  // dropped.
  still.filter.reset(2'400'000'000);
  EXPECT_FLOAT_EQ(still.filter.variance()[0], TZGyroBiasFilter::kInitialVariance);
  EXPECT_EQ(still.filter.dbias()[0], 0.0f);
  EXPECT_FALSE(still.filter.modelValid());
}

TEST(GyroBiasFilter, ConvergesBelowTheVarianceLimitAndReportsItsUncertainty) {
  Still still(30, 0.0f, 0.0f);
  // Unconverged, the uncertainty is the model's error: one degree per second.
  still.filter.setModel({}, true, 0.017453292f);
  EXPECT_NEAR(still.filter.uncertainty(), 1.0f, 1e-5);
  still.filter.feed(1);
  EXPECT_TRUE(still.filter.worstCase());
  // Each call updates a single axis, so the inner loop is needed to bring all three down together.
  for (int i = 0; i < 20; ++i) {
    for (size_t axis = 0; axis < 3; ++axis) {
      (void)still.filter.update(axis, still.window, true, false);
    }
  }
  still.filter.feed(2);
  EXPECT_TRUE(still.filter.converged());
  EXPECT_FALSE(still.filter.worstCase());
  EXPECT_FLOAT_EQ(still.filter.uncertainty(), 0.099694654f);
}

BiasTableCommand Table() {
  BiasTableCommand table{};
  table.code = 22;
  // Each axis of segment s gets the intercept s and all fields not set here stay zero, so a
  // prediction inside a segment equals its index.
  for (int s = 0; s < BiasTableCommand::kSegments; ++s) {
    for (int i = 0; i < 3; ++i) table.segments[s].intercept[i] = static_cast<float>(s);
  }
  for (int b = 0; b < BiasTableCommand::kSegments - 1; ++b) {
    table.boundaries[b] = 10.0f * static_cast<float>(b + 1);
  }
  table.half_width = 2.0f;
  for (int e = 0; e < BiasTableCommand::kErrors; ++e) table.error[e] = static_cast<uint8_t>(e + 1);
  return table;
}

TEST(BiasTable, SegmentsBlendSmoothlyAcrossTheirBoundaries) {
  const BiasTable table{Table()};
  struct Case {
    float t, degrees;
  };
  // Segment s predicts s degrees per second; boundary 10 separates segments 0 and 1.
  const Case cases[] = {{5.0f, 0.0f},  {8.0f, 0.0f},  {10.0f, 0.5f}, {11.0f, 0.84375f},
                        {12.5f, 1.0f}, {45.0f, 4.0f}, {90.0f, 7.0f}};
  // The blend across boundary 10 runs from 8 to 12. At 11, three quarters of the way, 3 x 0.75^2 -
  // 2 x 0.75^3 = 0.84375, where a straight line would give 0.75. The value 90 lies past the last
  // boundary and stays in the last segment.
  for (const Case& c : cases) {
    EXPECT_NEAR(table.predict(c.t)[1], c.degrees * 0.017453292f, 1e-6) << c.t;
  }
}

TEST(BiasTable, TheErrorIsInterpolatedAndHeldAtTheEnds) {
  const BiasTable table{Table()};
  // A hundredth of a degree in radians, the unit of the table's integer errors.
  constexpr float kUnit = 0.00017453292f;
  EXPECT_FLOAT_EQ(table.error(0.0f), 1 * kUnit);
  // The expected values fit entries spaced 4 apart from 2 to 70: 4 is halfway between the first
  // two, giving 1.5, and 0 and 100 take the end entries.
  EXPECT_FLOAT_EQ(table.error(4.0f), 1.5f * kUnit);
  EXPECT_FLOAT_EQ(table.error(70.0f), 18 * kUnit);
  EXPECT_FLOAT_EQ(table.error(100.0f), 18 * kUnit);
  EXPECT_TRUE(table.unreliable(0.0f));
  EXPECT_TRUE(table.sameModel(Table()));
  BiasTableCommand other = Table();
  // Only the last error entry differs, so a comparison that stopped short of the table's end would
  // fail here.
  other.error[17] = 0;
  EXPECT_FALSE(table.sameModel(other));
}

}  // namespace
}  // namespace tz
