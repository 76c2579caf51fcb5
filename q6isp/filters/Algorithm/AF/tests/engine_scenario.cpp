// The focus engine in the capture loop: a one-shot scan with its peak prediction, judged by the
// lens model and the scene's in-focus position.
#include <chrono>
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/tests/focus_loop.h"

namespace {

using namespace std::chrono_literals;

class EngineLoop : public focus_test::LoopScenario {};

TEST_F(EngineLoop, PeakPredictionPutsTheLensAtTheParabolasIntegerVertex) {
  // Scores at 96, 128 and 160 in the ratio of exp(-(L - 142)^2 / 3200): A = 1,180,192 and
  // B = 14,760,416 for the steps' differences, so x = 5 and the lens goes to 128 + 28 / 2 = 142.
  Start(142);
  ASSERT_EQ(rig.Step("peakpred", 0, 1), 0u);  // After the channel started, which clears it.
  ASSERT_EQ(rig.Step("oneshot", 0), 0u);
  bool scanning = false;
  for (int i = 0; i < 60; ++i) {
    Frame();
    scanning = scanning || Section().focusStatus == 1u;
    if (scanning && Section().focusStatus == 0u) break;
  }
  ASSERT_TRUE(scanning);
  EXPECT_EQ(Section().bestScanPos, 142);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_NEAR(rig.LensIn(0us), 142.0, 1.0) << "the lens model's logical position";
}

}  // namespace
