// The slow approach to both ends of the travel and the gravity-following limits, against the
// sequences and limits the modules' makers give.
#include "q6isp/drivers/FOCUS/soft_approach.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace q6isp::focus {
namespace {

// Collects the positions after each step, without the starting one, so equal ends give an empty
// list. The bound of 20 steps makes a step that never arrives fail the comparison instead of
// hanging the test.
std::vector<int> Walk(uint16_t from, uint16_t to) {
  std::vector<int> seen;
  uint16_t at = from;
  for (int i = 0; i < 20 && at != to; ++i) {
    at = SoftApproach::NextPosition(at, to);
    seen.push_back(at);
  }
  return seen;
}

TEST(SoftApproachTest, EndsAreApproachedInSteps) {
  // Outside the zones the first step runs straight to the edge at 51. Then come steps of 20 down
  // to 11, one of 10 to 1, and the last position.
  EXPECT_EQ(Walk(100, 0), (std::vector<int>{51, 31, 11, 1, 0}));
  EXPECT_EQ(Walk(100, 255), (std::vector<int>{204, 224, 244, 254, 255}));
  EXPECT_EQ(Walk(200, 255), (std::vector<int>{204, 224, 244, 254, 255}));
  EXPECT_EQ(Walk(250, 255), (std::vector<int>{255}));
  EXPECT_EQ(Walk(40, 10), (std::vector<int>{20, 10}));
  // Leaving an end is not slowed, although 10 lies inside the lower zone.
  EXPECT_EQ(Walk(10, 45), (std::vector<int>{45}));
  EXPECT_EQ(Walk(60, 150), (std::vector<int>{150}));
}

TEST(SoftApproachTest, TheMarginIsFortyMicronsAndZeroForUnsetCalibration) {
  // 40 um / 5.44 um per mA is 7.35 mA, and at 0.09775171 mA a code that is 75.2 codes, cut to 75.
  EXPECT_EQ(SoftApproach::MarginFor(0.09775171F, 5.44F), 75);
  EXPECT_EQ(SoftApproach::MarginFor(0.09775171F, 0), 0);
  EXPECT_EQ(SoftApproach::MarginFor(0, 5.44F), 0);
  EXPECT_EQ(SoftApproach::MarginFor(std::numeric_limits<float>::quiet_NaN(), 5.44F), 0);
  EXPECT_EQ(SoftApproach::MarginFor(1e-30F, 1e-10F), UINT16_MAX) << "saturated, not wrapped";
}

TEST(SoftApproachTest, GravityMovesTheTravelTowardTheEndItPullsTo) {
  SoftApproach travel;
  travel.LimitsSet(96, 496, true, 75);
  EXPECT_EQ(travel.neutralLowerGet(), 171);
  EXPECT_EQ(travel.neutralUpperGet(), 421);
  EXPECT_EQ(travel.lower(), 96);
  // At 0 g half the margin is taken from each end: 96 + 37.5 and 496 - 37.5, both truncated, give
  // 133 and 458.
  travel.GravityApply(0);
  EXPECT_EQ(travel.lower(), 133);
  EXPECT_EQ(travel.upper(), 458);
  travel.GravityApply(1);
  EXPECT_EQ(travel.lower(), 171);
  EXPECT_EQ(travel.upper(), 496);
  travel.GravityApply(-1);
  EXPECT_EQ(travel.lower(), 96);
  EXPECT_EQ(travel.upper(), 421);
  EXPECT_EQ(travel.Clamp(50), 96);
  EXPECT_EQ(travel.Clamp(450), 421);
  EXPECT_EQ(travel.DacFor(255), 421);
  // At -1 g the travel is 96 to 421, a span of 325, so position 128 is 96 + 163 = 259.
  EXPECT_EQ(travel.DacFor(128), 96 + (325 * 128) / 255);
  travel.GravityApply(std::numeric_limits<float>::infinity());
  EXPECT_EQ(travel.lower(), UINT16_MAX) << "saturated";
}

TEST(SoftApproachTest, AMarginWiderThanTheRangeDoesNotWrap) {
  SoftApproach travel;
  travel.LimitsSet(96, 496, true, 60000);
  // 496 - 60000 stops at 0 instead of wrapping. 96 + 60000 still fits in 16 bits and is kept, so
  // the neutral ends may cross.
  EXPECT_EQ(travel.neutralUpperGet(), 0);
  EXPECT_EQ(travel.neutralLowerGet(), 60096);
}

}  // namespace
}  // namespace q6isp::focus
