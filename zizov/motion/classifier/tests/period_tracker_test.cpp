// The period-consistency tracker: which windows it accepts, and when it starts over.
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zizov/motion/classifier/TZPeriodTracker.h"

namespace tz {
namespace {

using V = TZPeriodTracker::Verdict;

// One row of the table: each ratio has one expected verdict, and the two lists must be equally
// long, since the vectors are compared whole. The lock is checked only after the last window.
struct Case {
  const char* name;
  std::vector<float> ratios;  ///< a / b with b = 1; a negative entry is a quiet window.
  std::vector<V> verdicts;
  bool locked;
};

class PeriodTrackerCases : public testing::TestWithParam<Case> {};

// A starting entry and one accepted entry are enough to lock, and a later miss does not unlock;
// only a reset does. In the case near 0.5, 0.52 is accepted under the absolute tolerance of 0.1.
// After that the tolerance is 0.052, so 0.58 misses by 0.06, and 0.54 is compared with 0.52, not
// with the missed value, and agrees.
TEST_P(PeriodTrackerCases, AcceptsWhatAgreesAndStartsOverAsTold) {
  TZPeriodTracker tracker;
  std::vector<V> got;
  for (float r : GetParam().ratios) {
    // The third argument divides the second, so passing 1 makes r itself the ratio. A quiet window
    // is instead fed with 0.03 there.
    got.push_back(r < 0 ? tracker.feed(1, 1, 0.03f) : tracker.feed(2, r, 1));
  }
  EXPECT_EQ(got, GetParam().verdicts);
  EXPECT_EQ(tracker.locked(), GetParam().locked);
}

// Tolerances: 0.1 until locked, then 0.1 x the previous ratio (0.1 at a ratio of 1, 0.05 at 0.5).
INSTANTIATE_TEST_SUITE_P(
    Windows, PeriodTrackerCases,
    testing::Values(
        Case{"steady",
             {1.0f, 1.02f, 0.99f, 1.01f},
             {V::kStarted, V::kAccepted, V::kAccepted, V::kAccepted},
             true},
        Case{"one quiet window is only skipped",
             {1.0f, -1, 1.02f},
             {V::kStarted, V::kQuiet, V::kAccepted},
             true},
        Case{"the second quiet window in a row starts over",
             {1.0f, 1.0f, -1, -1, 1.0f},
             {V::kStarted, V::kAccepted, V::kQuiet, V::kReset, V::kStarted},
             false},
        Case{"a ratio above 1.31 is not kept",
             {1.0f, 1.4f, 1.0f},
             {V::kStarted, V::kMissed, V::kAccepted},
             true},
        Case{"outside the absolute tolerance before locking",
             {1.0f, 1.11f},
             {V::kStarted, V::kMissed},
             false},
        Case{"locked near 0.5 the tolerance is about 0.05",
             {0.5f, 0.52f, 0.58f, 0.54f},
             {V::kStarted, V::kAccepted, V::kMissed, V::kAccepted},
             true},
        // 1.0, 1.06, then back by 0.06 (at least half of 0.106): a zigzag; by 0.04, consistent.
        Case{"a turn back by half the tolerance is a zigzag",
             {1.0f, 1.06f, 1.0f},
             {V::kStarted, V::kAccepted, V::kMissed},
             true},
        Case{"a smaller turn back agrees",
             {1.0f, 1.06f, 1.02f},
             {V::kStarted, V::kAccepted, V::kAccepted},
             true},
        Case{
            "the fourth miss in a row starts over",
            {1.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
            {V::kStarted, V::kAccepted, V::kMissed, V::kMissed, V::kMissed, V::kReset, V::kStarted},
            false}),
    [](const testing::TestParamInfo<Case>& info) {
      // GoogleTest accepts only letters, digits and underscores in a parameterised test name, and
      // the names must be unique. The case about 1.31 thus becomes a_ratio_above_1_31_is_not_kept.
      std::string name;
      for (const char* c = info.param.name; *c != 0; ++c) name += std::isalnum(*c) ? *c : '_';
      return name;
    });

TEST(PeriodTracker, KeepsTheAcceptedEntriesWithTheirRatiosMeanAndVariance) {
  TZPeriodTracker tracker;
  (void)tracker.feed(5, 1.0f, 2.0f);   // 0.5
  (void)tracker.feed(6, 1.05f, 2.0f);  // 0.525
  ASSERT_EQ(tracker.entries().size(), 2u);
  EXPECT_FLOAT_EQ(tracker.entries().back().value, 6);
  EXPECT_FLOAT_EQ(tracker.entries().back().ratio, 0.525f);
  EXPECT_FLOAT_EQ(tracker.ratios().mean, 0.5125f);
  EXPECT_EQ(tracker.ratios().variance, 0) << "below three entries";
  (void)tracker.feed(7, 1.0f, 2.0f);  // 0.5
  // Population variance of 0.5, 0.525, 0.5 about 0.508333.
  EXPECT_NEAR(tracker.ratios().variance, 0.000138889f, 1e-7f);
}

}  // namespace
}  // namespace tz
