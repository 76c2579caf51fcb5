// Peak tracking in the capture loop: started from the lens at 0, the engine climbs the contrast
// curve frame by frame, passes the peak, turns back and settles on the plane, with one score a
// window or with the ten filter banks of the new statistics. Judged by the scene's in-focus
// position and the lens model.
#include <algorithm>
#include <cstdint>
#include <string>

#include "q6isp/filters/Algorithm/AF/tests/focus_loop.h"

namespace {

using namespace std::chrono_literals;

struct Tracking {
  const char* name;
  bool newStatistics;
};

class PeakTrackingLoop : public focus_test::LoopScenario,
                         public ::testing::WithParamInterface<Tracking> {};

constexpr Tracking kTrackings[] = {{"OneScore", false}, {"FilterBanks", true}};

TEST_P(PeakTrackingLoop, ClimbsPastThePeakTurnsAndSettlesOnThePlane) {
  constexpr double kPlane = 142;
  Start(kPlane);
  if (GetParam().newStatistics) {
    ASSERT_EQ(rig.Step("afhist", 0, 1), 0u);
    ASSERT_EQ(rig.Step("afstats", 0, 1), 0u);
  }
  ASSERT_EQ(rig.Step("ptstart", 0, 0, 0), 0u);
  double highest = 0;
  int trackingFrames = 0;
  bool ended = false;
  for (int i = 0; i < 80 && !ended; ++i) {
    Frame();
    highest = std::max(highest, rig.LensIn(0us));
    if (Section().focusStatus == 2u) {
      ++trackingFrames;
    } else {
      ended = trackingFrames > 0;
    }
  }
  ASSERT_TRUE(ended) << "tracking did not end within 80 frames";
  EXPECT_GT(trackingFrames, 5) << "a climb of 142 lens units takes several steps";
  EXPECT_GT(highest, kPlane + 4) << "the climb passes the peak before it turns";
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_NEAR(rig.LensIn(0us), kPlane, 2.0) << "the lens model's logical position";
  EXPECT_NEAR(Section().bestScanPos, kPlane, 2.0);
  EXPECT_EQ(Section().focusStatus, 0u) << "no new tracking without a trigger";
}

INSTANTIATE_TEST_SUITE_P(Scores, PeakTrackingLoop, ::testing::ValuesIn(kTrackings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
