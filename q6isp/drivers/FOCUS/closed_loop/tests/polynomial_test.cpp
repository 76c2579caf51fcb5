/*
 * Checks the polynomial helpers against values worked out by hand from small coefficients. One
 * cubic serves the re-centring and tangent-end tests, so a change to its coefficients changes the
 * expected numbers in both; the tangent test has its own quadratic.
 */
#include "q6isp/drivers/FOCUS/closed_loop/polynomial.h"

#include <gtest/gtest.h>

namespace closed_loop {
namespace {

constexpr Cubic<double> kCurrentOfPosition{.c0 = 1.5, .c1 = -0.25, .c2 = 0.03, .c3 = -0.002};

TEST(Polynomial, CubicAboutAPointIsTheSameCurve) {
  // 1.5 - 0.25 x + 0.03 x^2 - 0.002 x^3 at x = 2: 1.5 - 0.5 + 0.12 - 0.016.
  EXPECT_DOUBLE_EQ(kCurrentOfPosition(2.0), 1.104);
  // Slope at 2: -0.25 + 0.12 - 0.024.
  EXPECT_DOUBLE_EQ(kCurrentOfPosition.Slope(2.0), -0.154);
  // After the shift the argument is the offset from 2, so c0 must be the value there and c1 the
  // slope there.
  const Cubic<double> moved = kCurrentOfPosition.AboutPoint(2.0);
  EXPECT_DOUBLE_EQ(moved.c0, 1.104);
  EXPECT_DOUBLE_EQ(moved.c1, -0.154);
  // Offsets on both sides of the point, including one far out, catch a wrong c2 or c3, which u = 0
  // alone would not show.
  for (double u : {-7.0, -1.0, 0.0, 0.5, 3.0, 40.0}) {
    EXPECT_NEAR(moved(u), kCurrentOfPosition(2.0 + u), 1e-9) << u;
  }
}

TEST(Polynomial, TangentMeetsTheCurveWithItsSlope) {
  constexpr Quadratic<double> kSensor{.c0 = 12.0, .c1 = 0.5, .c2 = -0.001};
  // At x = 100: z = 12 + 50 - 10 = 52, slope 0.5 - 0.2 = 0.3, intercept 52 - 30 = 22.
  const Line<double> tangent = TangentAt(kSensor, 100.0);
  EXPECT_DOUBLE_EQ(tangent.slope, 0.3);
  EXPECT_DOUBLE_EQ(tangent.intercept, 22.0);
  // The line gives 22 + 0.3 x 150 = 67 while the quadratic itself gives 64.5 there, so this tells
  // the tangent from the curve.
  EXPECT_DOUBLE_EQ(tangent(150.0), 67.0);
}

TEST(Polynomial, TangentEndsContinueTheCurveOutsideItsRange) {
  // Inside: the curve; below 0: P(0) + x P'(0) = 1.5 - 0.25 x; above 4: P(4) + (x - 4) P'(4).
  EXPECT_DOUBLE_EQ(WithTangentEnds(kCurrentOfPosition, 0.0, 4.0, 2.0), kCurrentOfPosition(2.0));
  // 1.5 + 0.25 x 2 = 2.0; the cubic itself would give 2.136 at -2.
  EXPECT_DOUBLE_EQ(WithTangentEnds(kCurrentOfPosition, 0.0, 4.0, -2.0), 2.0);
  const double p4 = 1.5 - 1.0 + 0.48 - 0.128;
  const double s4 = -0.25 + 0.24 - 0.096;
  // 0.852 - 2 x 0.106 = 0.640, against 0.648 from the cubic.
  EXPECT_NEAR(WithTangentEnds(kCurrentOfPosition, 0.0, 4.0, 6.0), p4 + 2.0 * s4, 1e-12);
}

}  // namespace
}  // namespace closed_loop
