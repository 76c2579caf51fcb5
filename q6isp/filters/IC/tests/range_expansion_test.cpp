// The range-expansion curve against the closed form, computed here in double precision.
#include "q6isp/filters/IC/range_expansion.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Holds GenerateRangeExpansionCurve to a formula recomputed here, then to fixed values, very short
// curves and factors that must give zeros. A point is its index times a whole step, less the
// offset but not below 0, times the factor, truncated and capped at 65535. With 33 points, offset
// 1000 and factor 2.5 the step is 2048: point 13 gives 25624 x 2.5 = 64060, and point 14 would
// give 69180, so it is capped.
unsigned int Expected(unsigned int i, unsigned int points, unsigned int offset, double factor) {
  const double step = points > 1 ? std::floor(65536.0 / (points - 1)) : 0.0;
  const double above = std::max(i * step - offset, 0.0);
  return static_cast<unsigned int>(std::min(std::trunc(above * factor), 65535.0));
}

TEST(RangeExpansionCurve, FollowsTheClosedForm) {
  struct Case {
    unsigned int points;
    unsigned int offset;
    float factor;
  };
  const Case cases[] = {
      {257, 0, 1.0F},        // 0, 256, 512, … and the last point capped
      {257, 4096, 1.0667F},  // a black offset: zeros below it
      {33, 1000, 2.5F},      // a step of 2,048 saturates early
      {2, 0, 0.5F},          // the two ends
      {100, 300, 0.75F},     // a step that does not divide 65,536
  };
  for (const Case& c : cases) {
    // One element more than the curve needs: its marker must survive the call.
    std::vector<unsigned int> curve(c.points + 1, 0xDEADBEEF);
    unsigned int* end = GenerateRangeExpansionCurve(curve.data(), c.points, c.offset, c.factor);
    EXPECT_EQ(end, curve.data() + c.points);
    for (unsigned int i = 0; i < c.points; ++i) {
      EXPECT_EQ(curve[i], Expected(i, c.points, c.offset, c.factor)) << c.points << " @" << i;
    }
    EXPECT_EQ(curve[c.points], 0xDEADBEEF) << "written past the end";
  }
}

TEST(RangeExpansionCurve, UnitFactorStepsBy256AndCapsTheLastPoint) {
  std::vector<unsigned int> curve(257);
  (void)GenerateRangeExpansionCurve(curve.data(), 257, 0, 1.0F);
  EXPECT_EQ(curve[0], 0u);
  EXPECT_EQ(curve[1], 256u);
  EXPECT_EQ(curve[2], 512u);
  EXPECT_EQ(curve[255], 65280u);
  // 256 steps of 256 make 65536, one above the cap.
  EXPECT_EQ(curve[256], 65535u);
}

TEST(RangeExpansionCurve, OnePointIsTheOriginAndNoneWritesNothing) {
  unsigned int one[2] = {7, 7};
  EXPECT_EQ(GenerateRangeExpansionCurve(one, 1, 0, 3.0F), one + 1);
  EXPECT_EQ(one[0], 0u);
  EXPECT_EQ(one[1], 7u);
  EXPECT_EQ(GenerateRangeExpansionCurve(one, 0, 0, 3.0F), one);
  EXPECT_EQ(one[0], 0u);
}

TEST(RangeExpansionCurve, NegativeOrNaNFactorsGiveZeros) {
  unsigned int curve[5];
  (void)GenerateRangeExpansionCurve(curve, 5, 0, -2.0F);
  for (unsigned int v : curve) EXPECT_EQ(v, 0u);
  (void)GenerateRangeExpansionCurve(curve, 5, 0, std::nanf(""));
  // Converting NaN to an unsigned integer is undefined in C++, so the zeros cannot be left to the
  // cast.
  for (unsigned int v : curve) EXPECT_EQ(v, 0u);
}

}  // namespace
