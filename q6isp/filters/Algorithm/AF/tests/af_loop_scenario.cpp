// The focus filter in the capture loop: frames of a focus scene through the statistics model, the
// capture stand-in applying each lens request to the module's actuator and echoing it once the
// move settled. Judged by the lens model and the scene's in-focus position.
#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_loop.h"

namespace {

using namespace std::chrono_literals;

class FocusLoop : public focus_test::LoopScenario {};

TEST_F(FocusLoop, AManualPositionMovesTheLensAndReportsItsRequest) {
  Start(142);
  ASSERT_EQ(rig.Step("afpropw", 0, 0x72B, 0), 0u);
  ASSERT_EQ(rig.Step("manpos", 0, 100, 0), 0u);

  // The first frame in sync drives the move: the lens is requested at 100, the move reported at
  // position (state 2) with its request id.
  ASSERT_NE(Frame() & focus_test::posted::kLensMoved, 0u);
  const q6isp::sAFMetaData& result = rig.exchange().result;
  EXPECT_EQ(result.manualState, 2u);
  EXPECT_EQ(result.position, 100);
  EXPECT_EQ(result.lensRequest, 1);
  EXPECT_EQ(result.requestCount, 1);
  EXPECT_EQ(Section().focusPosition, 100);
  EXPECT_EQ(Section().bestScanPos, 100);
  EXPECT_EQ(result.reportedManualRequestId, 100u);
  EXPECT_EQ(result.cafEnabled, 0);

  // The next frame in sync ends the move.
  Frame();
  EXPECT_EQ(rig.exchange().result.manualState, 0u);
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(rig.exchange().result.reportedManualRequestId, 100u);
  EXPECT_NEAR(rig.LensIn(0us), 100.0, 1.0) << "the lens model's logical position";
  EXPECT_EQ(rig.Step("afpropr", 0, 0x701) >> 32, 0u) << "continuous focus off";
}

TEST_F(FocusLoop, AOneShotScanVisitsTheDefaultPositionsAndEndsAtTheSharpestOne) {
  Start(142);
  ASSERT_EQ(rig.Step("oneshot", 0), 0u);
  std::vector<int> visited;
  int doneFrames = 0;
  uint16_t best = 0;
  for (int i = 0; i < 60; ++i) {
    const uint64_t posted = Frame();
    const q6isp::sAFMetaData& result = rig.exchange().result;
    static_cast<void>(posted);
    if (result.lensRequest != 0 && (visited.empty() || visited.back() != result.position)) {
      visited.push_back(result.position);
    }
    if (result.afDone != 0) doneFrames++;
    if (Section().focusStatus == 0 && !visited.empty()) {
      best = Section().bestScanPos;
      break;
    }
    EXPECT_EQ(Section().focusStatus, visited.empty() ? Section().focusStatus.get() : 1u);
  }
  // The engine's default list, one position an in-sync frame (the lens starts at 0; the decided
  // position is requested again on the frame that stores the reference), then the best one: exp(-(L
  // - 142)^2 / 3200) is largest at 128 among them.
  EXPECT_EQ(visited, (std::vector<int>{0, 32, 64, 96, 128, 160, 192, 224, 255, 128}));
  EXPECT_EQ(best, 128);
  EXPECT_EQ(doneFrames, 1);
  EXPECT_NEAR(rig.LensIn(0us), 128.0, 1.0);
}

TEST_F(FocusLoop, WithFocusHintsOnEveryFrameRunsTheHintAfterTheScan) {
  Start(142);
  ASSERT_EQ(rig.Step("afpropw", 0, 0x741, 1), 0u);
  ASSERT_EQ(rig.Step("oneshot", 0), 0u);
  for (int i = 0; i < 40; ++i) ASSERT_NE(Frame() & focus_test::posted::kResult, 0u) << i;
  EXPECT_EQ(Section().bestScanPos, 128);
  EXPECT_EQ(rig.Step("afpropr", 0, 0x741) >> 32, 1u);
}

}  // namespace
