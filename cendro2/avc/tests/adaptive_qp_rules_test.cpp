/*
 * Tables of hand-picked inputs pin two pure QP rules at the edges of their bands, so moving a
 * limit by one breaks a row.
 */
#include "cendro2/avc/adaptive_qp_rules.h"

#include <gtest/gtest.h>

namespace cendro {
namespace {

TEST(StaticStep, FollowsTheShareOfLoweredMbsThatStillHadCoefficients) {
  struct Case {
    uint32_t step, s, c, next;
  };
  // With s at 1000, c of 149 adds 4 and 150 adds 3. The last three rows hold the step at 12, at 0,
  // and unchanged when s is 0.
  for (const Case& k :
       {Case{0, 1000, 140, 4}, Case{2, 1000, 149, 6}, Case{2, 1000, 150, 5}, Case{2, 1000, 249, 5},
        Case{2, 1000, 499, 4}, Case{2, 1000, 749, 3}, Case{5, 1000, 800, 5}, Case{5, 1000, 950, 5},
        Case{5, 1000, 960, 4}, Case{10, 20, 2, 12}, Case{0, 20, 20, 0}, Case{3, 0, 0, 3}}) {
    EXPECT_EQ(NextStaticStep(k.step, k.s, k.c), k.next)
        << "step " << k.step << " s " << k.s << " c " << k.c;
  }
}

TEST(FlatAreas, DecreaseByHowFarTheAverageDeltaPassesItsThreshold) {
  struct Case {
    float threshold;
    double average;
    int32_t decrease;
  };
  // The excess alone does not decide: 2 over gives 2 at threshold 6 but 1 at 16.
  for (const Case& k : {Case{6.0f, 9.0, 4}, Case{6.0f, 8.0, 2}, Case{6.0f, 6.5, 1},
                        Case{6.0f, 6.0, 0}, Case{16.0f, 18.0, 1}, Case{16.0f, 17.0, 0},
                        Case{16.0f, 20.0, 2}, Case{16.0f, 21.0, 4}, Case{10.8f, 12.0, 1}}) {
    EXPECT_EQ(FlatAreaDecrease(k.threshold, k.average), k.decrease)
        << k.threshold << " " << k.average;
  }
}

}  // namespace
}  // namespace cendro
