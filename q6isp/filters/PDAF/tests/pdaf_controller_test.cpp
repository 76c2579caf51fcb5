/*
 * Runs the focus controller frame by frame on made-up lens states and defocus estimates, and
 * checks the status, target, speed and search positions it returns. The helpers build one tuning,
 * frame, estimate or command each, and a test changes just the values it is about. A controller is
 * reset, given a command through focusNow, then fed by run with times in milliseconds. It keeps
 * state between runs, such as time on target, scanned tiles and estimate history, so the order and
 * the times of the calls within a test matter.
 */
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PDAFController.h"

namespace PDAF {
namespace {

/// A tuning whose speed and curve-D curves are flat.
std::unique_ptr<FocusTuning> FlatTuning() {
  // All four control sets get the same values, so the expected speed 0.5 and curve D 64 hold
  // whichever set is picked and wherever on the curve the lookup falls.
  auto tuning = std::make_unique<FocusTuning>();
  for (FocusTuning::Control* set :
       {&tuning->control[0], &tuning->control[1], &tuning->tapControl[0], &tuning->tapControl[1]}) {
    for (int k = 0; k < 8; ++k) {
      set->speedPoints[k] = {static_cast<float>(k * 32), 0.5f};
      set->curveDPoints[k] = {static_cast<float>(k * 32), 64};
    }
    set->curveC = 2;
    set->controlWord = 0x1234;
  }
  return tuning;
}

FrameInfo Frame(uint16_t focusPos, uint16_t lux = 100) {
  FrameInfo frame{};
  // Goal and position are equal, so the lens is at rest where the frame says it is.
  frame.focusPos = focusPos;
  frame.goalPos = static_cast<int16_t>(focusPos);
  frame.lux = lux;
  frame.sceneLevel = 0x2000;
  frame.noiseC = 0.1f;
  frame.sensorGain = 1;
  frame.ispGain = 1;
  return frame;
}

// `defocus` is an offset from the current lens position, not a position: at lens 60, a defocus of
// 120 targets 180.
SceneDefocus Estimate(float defocus, int32_t conf, int32_t valid, int32_t total,
                      uint8_t type = DEFAULT) {
  SceneDefocus estimate{};
  estimate.roiType = type;
  estimate.defocus = defocus;
  estimate.totalConf = conf;
  estimate.totalValid = valid;
  estimate.total = total;
  return estimate;
}

PDAFCommandFocusNow Continuous(uint32_t stable = 66) {
  PDAFCommandFocusNow command{};
  command.commandTag = 0xDEADBEEF;
  command.focusingMode = PDAFCommandFocusNow::CONTINUOUS;
  command.focusMethods[0] = static_cast<int32_t>(FocusMethod::PDAF);
  command.focusMethods[1] = static_cast<int32_t>(FocusMethod::CBAF_ONESHOT);
  command.lensMotionSpeedHint = 9;
  command.continuousMode.minOnTargetDurationToBeStable = stable;
  return command;
}

PDAFCommandFocusNow LockWhenDone(uint32_t timeLimit, uint32_t coverage) {
  // Starts from the continuous command and replaces the mode. `timeLimit` counts from the time
  // given to focusNow, and `coverage` is a percentage.
  PDAFCommandFocusNow command = Continuous();
  command.focusingMode = PDAFCommandFocusNow::LOCK_WHEN_DONE;
  command.lockWhenDoneMode.timeLimit = timeLimit;
  command.lockWhenDoneMode.minScanCoverage = coverage;
  command.lockWhenDoneMode.minOnTargetDurationToBeStable = 66;
  return command;
}

class ControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller.reset();
    controller.focusNow(0, Continuous());
  }
  Output Run(const FrameInfo& frame, const SceneDefocus& estimate, int tiles, uint64_t time,
             int intent = 1, bool newRequest = false) {
    // The same estimate is passed as both the first and the second one; tests that need them to
    // differ call the controller directly.
    return controller.run(*tuning, newRequest, intent, 0, frame, estimate, estimate, tiles, time);
  }

  std::unique_ptr<FocusTuning> tuning = FlatTuning();
  Controller controller;
};

TEST_F(ControllerTest, ConfidentEstimateTracksTheTargetAndBecomesStableOnTarget) {
  const Output first = Run(Frame(60), Estimate(120, 30000, 100, 100), 72, 1000);
  EXPECT_EQ(first.status, TRACKING);
  EXPECT_FLOAT_EQ(first.targetPos, 180);
  EXPECT_EQ(first.curveC, 2);
  EXPECT_EQ(first.curveD, 64);
  EXPECT_EQ(first.controlWord, 0x1234);
  EXPECT_EQ(first.available, 1);
  EXPECT_EQ(first.validTilesPercent, 100u);
  EXPECT_FLOAT_EQ(first.speed, 0.5f);
  // On target from 1100 ms: stable once 66 ms have passed.
  EXPECT_EQ(Run(Frame(180), Estimate(0.5f, 30000, 100, 100), 72, 1100).focusStable, 0);
  EXPECT_EQ(Run(Frame(180), Estimate(0.5f, 30000, 100, 100), 72, 1133).focusStable, 0);
  const Output stable = Run(Frame(180), Estimate(0.5f, 30000, 100, 100), 72, 1166);
  EXPECT_EQ(stable.focusStable, 1);
  EXPECT_FLOAT_EQ(stable.speed, 32.0f / 3.0f);  // scene level 32 on target
}

TEST_F(ControllerTest, LowConfidenceFallsBackAndReportsItselfUnavailable) {
  // 9000 is under the entry confidence of 10000, so the estimate's offset of 30 is not applied:
  // position and goal both stay at 100, and the tuning's curve C and control word are not used.
  const Output output = Run(Frame(100), Estimate(30, 9000, 50, 100), 72, 1000);
  EXPECT_EQ(output.status, NO_DATA);
  EXPECT_EQ(output.available, 0);
  EXPECT_EQ(output.validTilesPercent, 50u);
  EXPECT_EQ(output.focusPos, 100u);
  EXPECT_EQ(output.focusPosGoal, 100u);
  EXPECT_EQ(output.curveC, 0);
  EXPECT_EQ(output.controlWord, 0xFFFF);
}

TEST_F(ControllerTest, HysteresisKeepsTheFallbackOnlyWhileContrastRuns) {
  FrameInfo frame = Frame(100);
  // 15000 lies between the two confidence thresholds: it is enough to enter at 10000, but once the
  // frame reports the contrast method, 20000 is needed to leave the fallback.
  EXPECT_EQ(Run(frame, Estimate(0, 15000, 50, 50), 72, 1000).status, TRACKING);
  frame.method = static_cast<int32_t>(FocusMethod::CBAF_ONESHOT);
  EXPECT_EQ(Run(frame, Estimate(0, 15000, 50, 50), 72, 1033).status, NO_DATA);
}

TEST_F(ControllerTest, ZeroTilesCountAsOne) {
  // A total of 0 is divided as 1, so 3 valid tiles give 300 %; the percentage is not capped.
  EXPECT_EQ(Run(Frame(100), Estimate(0, 30000, 3, 0), 72, 1000).validTilesPercent, 300u);
}

TEST_F(ControllerTest, EndsOfTheRangeAreOnTargetOnlyAtTheEnds) {
  struct Case {
    uint16_t position;
    float defocus;
    bool onTarget;
  };
  // On target the speed is a third of the scene level (32), else the curve's 0.5.
  for (const Case& c : {Case{255, 5, true}, Case{254, 6, false}, Case{0, -3, true},
                        Case{1, -4, false}, Case{100, 1, true}, Case{100, 1.5f, false}}) {
    const Output output = Run(Frame(c.position), Estimate(c.defocus, 30000, 100, 100), 72, 500);
    EXPECT_FLOAT_EQ(output.speed, c.onTarget ? 32.0f / 3.0f : 0.5f) << c.position;
  }
}

TEST(ControllerThresholds, TapAndObjectEstimatesScaleWithTheirTileCount) {
  auto tuning = FlatTuning();
  Controller controller;
  controller.reset();
  controller.focusNow(0, Continuous());
  // Photo: enter 10000, abort 20000, tiles 4/8. A tap of 40 tiles: tiles 10/20, × 0.5.
  Output output = controller.run(*tuning, false, 1, 0, Frame(100), Estimate(0, 5001, 11, 40, TAP),
                                 Estimate(0, 5001, 11, 40, TAP), 72, 1000);
  EXPECT_EQ(output.status, TRACKING);
  // Only the valid count changes, from 11 to 10: the limit of 10 must be exceeded, not just met.
  output = controller.run(*tuning, false, 1, 0, Frame(100), Estimate(0, 5001, 10, 40, TAP),
                          Estimate(0, 5001, 10, 40, TAP), 72, 1033);
  EXPECT_EQ(output.status, NO_DATA);
  // Six tiles: n = 1, tiles 1/2, confidence × 0.25.
  output = controller.run(*tuning, false, 1, 0, Frame(100), Estimate(0, 2501, 2, 6, TAP),
                          Estimate(0, 2501, 2, 6, TAP), 72, 1066);
  EXPECT_EQ(output.status, TRACKING);
}

TEST_F(ControllerTest, LockNeedsItsScanCoverageThenLocksOnTarget) {
  controller.focusNow(1000, LockWhenDone(500, 10));  // 10 % is below 12: 16 tiles
  // Scanned tiles add up over the runs: 10 is short of 16, 20 is enough. Time on target starts
  // only then, at 1033, so 1066 is too early and 1100, 67 ms later, locks.
  EXPECT_EQ(Run(Frame(180), Estimate(0, 30000, 100, 100), 10, 1000).status, PENDING);
  EXPECT_EQ(Run(Frame(180), Estimate(0, 30000, 100, 100), 10, 1033).status, TRACKING);
  EXPECT_EQ(Run(Frame(180), Estimate(0, 30000, 100, 100), 10, 1066).status, TRACKING);
  const Output locked = Run(Frame(180), Estimate(0, 30000, 100, 100), 10, 1100);
  EXPECT_EQ(locked.status, LOCKED);
  EXPECT_EQ(locked.focusStable, 1);
}

TEST_F(ControllerTest, LockCompletesAtItsTimeLimitOffTarget) {
  controller.focusNow(1000, LockWhenDone(500, 50));  // 64 tiles
  // 72 tiles cover the required 64 in one run, and the lens never gets on target, so only the time
  // limit can end this. It must be passed: 1500 is exactly 500 ms and still tracks, 1501 locks.
  EXPECT_EQ(Run(Frame(100), Estimate(40, 30000, 100, 100), 72, 1033).status, TRACKING);
  EXPECT_EQ(Run(Frame(110), Estimate(30, 30000, 100, 100), 72, 1500).status, TRACKING);
  EXPECT_EQ(Run(Frame(110), Estimate(30, 30000, 100, 100), 72, 1501).status, LOCKED);
}

TEST_F(ControllerTest, ForcedKeepsNoDataAndHoldsTheLock) {
  controller.focusNow(1000, LockWhenDone(100, 10));
  controller.setForced(true);
  // Time 5000 is far beyond the 100 ms limit and the estimate is confident and on target, yet the
  // forced state keeps the status from becoming LOCKED.
  const Output output = Run(Frame(100), Estimate(0, 30000, 100, 100), 72, 5000);
  EXPECT_EQ(output.status, NO_DATA);
  EXPECT_EQ(output.available, 1);
}

/// Correction: a stable second estimate outside the band of its first frames forces a sweep.
std::vector<int> Sweep(uint16_t position, float settle, float jump) {
  auto tuning = FlatTuning();
  Controller controller;
  controller.reset();
  controller.focusNow(0, Continuous());
  const SceneDefocus blind = Estimate(0, 100, 1, 100);  // NO_DATA: the correction runs
  SceneDefocus second = Estimate(settle, 5000, 20, 100);
  second.corrhisto = 1;
  Output output{};
  for (int frame = 0; frame < 20 && output.forcedTrigger == 0; ++frame) {
    // Frames 0 to 4 carry `settle` and form the history band; from frame 5 on the second estimate
    // is `jump`. The loop stops at the first trigger, or after 20 frames without one.
    if (frame >= 5) second.defocus = jump;
    output = controller.run(*tuning, false, 1, 0, Frame(position), blind, second, 72,
                            1000 + 33 * static_cast<uint64_t>(frame));
  }
  EXPECT_EQ(output.status, NO_DATA);
  EXPECT_EQ(output.muteFocusHint, 1);
  return {output.searchPositions, output.searchPositions + output.searchPosCount};
}

TEST(ControllerCorrection, SweepsFromTheLensTowardTheEstimate) {
  // Steps are 20 and the last is cut short to land on the end of the range. From 10 or 240, close
  // to an end, the sweep starts at that end and crosses the whole range; from 100 it goes only the
  // way the estimate's sign points.
  EXPECT_EQ(Sweep(10, 0, 25),
            (std::vector<int>{0, 20, 40, 60, 80, 100, 120, 140, 160, 180, 200, 220, 240, 255}));
  EXPECT_EQ(Sweep(100, 0, 25), (std::vector<int>{100, 120, 140, 160, 180, 200, 220, 240, 255}));
  EXPECT_EQ(Sweep(100, 0, -25), (std::vector<int>{100, 80, 60, 40, 20, 0}));
  // The band is [min − range, max + range] unrounded: history −3.7, range 16 puts 12.5 above it.
  EXPECT_EQ(Sweep(100, -3.7f, 12.5f),
            (std::vector<int>{100, 120, 140, 160, 180, 200, 220, 240, 255}));
  EXPECT_EQ(Sweep(240, 0, 25),
            (std::vector<int>{255, 235, 215, 195, 175, 155, 135, 115, 95, 75, 55, 35, 15, 0}));
}

}  // namespace
}  // namespace PDAF
