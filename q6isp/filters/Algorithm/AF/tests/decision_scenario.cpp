// The scan-end decisions of the focus engine in the capture loop: with the focus mode that lets
// every window decide, a one-shot scan ends on the matrix decision (one score a window), on the
// tensor decision (the ten filter banks of the new statistics) or on the Quadrane decision. Judged
// by the scene's in-focus position and the lens model.
#include <cstdint>
#include <string>

#include "q6isp/filters/Algorithm/AF/tests/focus_loop.h"

namespace {

using namespace std::chrono_literals;

struct Decision {
  const char* name;
  bool newStatistics;
  bool quadrane;
  int expected;      ///< The lens position the scan ends on.
  const char* line;  ///< A line that only this decision logs; empty for none.
};

class ScanDecision : public focus_test::LoopScenario,
                     public ::testing::WithParamInterface<Decision> {
 protected:
  /// Runs a one-shot scan to its end; the frames it took.
  int Scan() {
    EXPECT_EQ(rig.Step("oneshot", 0), 0u);
    bool scanning = false;
    for (int i = 0; i < 60; ++i) {
      Frame();
      scanning = scanning || Section().focusStatus == 1u;
      if (scanning && Section().focusStatus == 0u) return i + 1;
    }
    ADD_FAILURE() << "the scan did not end";
    return 0;
  }
};

// The plane at 142 over every window. Matrix: each window's parabolic vertex through its scores
// at 96, 128 and 160 is 142 (A = 1,180,192, B = 14,760,416, x = 5: 128 + 28 / 2), and the weighted
// percentile of equal peaks is that peak. Tensor: the banks' scores follow a Gaussian in the lens
// position, so the log-parabola through the same three steps has its vertex at the plane, 142.
// Quadrane: its score matrix is the statistics' auxiliary window word, which the pipe leaves 0, so
// its trimmed-mean curve is flat at 0 and the Gaussian fit has no vertex: the scan ends at 0.
constexpr Decision kDecisions[] = {
    {"Matrix", false, false, 142, ""},
    {"Tensor", true, false, 142, ""},
    {"Quadrane", true, true, 0, "cubiformFocusLensPosition running!"},
};

TEST_P(ScanDecision, EveryWindowDecidesTheScanEnd) {
  const Decision& d = GetParam();
  Start(142);
  ASSERT_EQ(rig.Step("afhist", 0, 1), 0u);
  ASSERT_EQ(rig.Step("afmode", 0, 1), 0u);
  if (d.newStatistics) ASSERT_EQ(rig.Step("afstats", 0, 1), 0u);
  if (d.quadrane) ASSERT_EQ(rig.Step("quadrane", 0, 1), 0u);
  ASSERT_GT(Scan(), 0);
  EXPECT_EQ(Section().bestScanPos, d.expected);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_NEAR(rig.LensIn(0us), d.expected, 1.0) << "the lens model's logical position";
  const bool logged = rig.log().find("cubiformFocusLensPosition running!") != std::string::npos;
  EXPECT_EQ(logged, std::string(d.line).size() != 0);
  if (d.quadrane) EXPECT_NE(rig.log().find("final lens position = 0\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Decisions, ScanDecision, ::testing::ValuesIn(kDecisions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
