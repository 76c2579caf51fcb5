// The focus hint's watch over one channel, frame by frame, with the filter's needs played by a
// small host: when it settles, sets its bands, waits, votes and raises.
#include "q6isp/filters/Algorithm/AF/af_focus_hint.h"

#include <memory>

#include <gtest/gtest.h>

#include "q6isp/filters/Algorithm/AF/af_focus_state.h"

namespace {

// Stands in for the filter: tests steer the hint by changing busy and now between frames, and
// setUps counts how often a search was set up.
class Host final : public af::HintHost {
 public:
  bool EngineBusy(bool) override { return busy; }
  float MaxScanAngle() override { return scanAngle; }
  void ScanTimes(uint64_t& start, uint64_t& end, uint32_t& duration) override {
    start = 10;
    end = 20;
    duration = 5;
  }
  uint64_t Now() override { return now; }
  uint32_t MicrosecondsSince(uint64_t start) override { return static_cast<uint32_t>(now - start); }
  void SetUpSearch(bool) override { setUps++; }

  bool busy = false;
  float scanAngle = 0.0f;
  uint64_t now = 1;
  int setUps = 0;
};

class FocusHintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    r = std::make_unique<sCAFCameraFocusState>();
    af::FocusBands& b = r->hint.bands;
    af::HintWatch& w = r->hint.watch;
    b.bandScoreRatio = b.bandScoreHighK = 325;
    b.bandScoreLowFrac = 85;
    b.bandLevelRatio = b.bandLevelHighK = 325.0f;
    b.bandLevelLowFrac = 85.0f;
    w.scoreSteadyPct = w.levelSteadyPct = 7.0f;
    // The frame counts in the tests follow from these three: 7 frames to settle and 3 stable ones
    // make the bands valid on frame 10, and 5 steady frames out of band raise the hint. Changing
    // one shifts the Frames() arguments below.
    w.settleFrames = 7;
    w.stableFramesRequired = 3;
    w.outOfBandFramesRequired = 5;
    w.voteFraction = 0.666f;
    w.motionThreshold = 0.02f;
    w.maxScanAngleLimit = 0.044f;
    r->hint.plan.scanRangeEnd = r->hint.plan.lensPosMax = 255;
    // Kept apart from 0, so a test can tell the full range, which starts at 0, from the default
    // start.
    r->hint.plan.scanRangeDefaultStart = 13;
    frame.mainIndex = 0xFFFF;
    frame.secondaryIndex = -1;
    frame.regionId = -1;
    frame.frameRate = 30 * 256;
    frame.masterLensPosition = 100;
    // The fifteen windows carry the same values, so they leave their bands together and the vote
    // is unanimous.
    for (size_t i = 0; i < 15; ++i) {
      frame.windowSize[i] = 0x00400040;
      frame.score[i] = 100000;
      frame.level[i] = 50.0f;
    }
    settings.gravityValid = true;
    settings.gravity[2] = -1.0f;
    // The channel's start takes the gravity of the moment.
    w.gravity[2] = w.prevGravity[2] = -1.0f;
  }

  // The clock moves before the call, by 33,333 us to match the 30 frames a second set above, so
  // time limits can be counted in frames.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      host.now += 33333;
      af::GetFocusHint(host, settings, frame, *r);
    }
  }

  Host host;
  af::HintSettings settings{};
  af::HintFrame frame{};
  std::unique_ptr<sCAFCameraFocusState> r;
};

TEST_F(FocusHintTest, SettlesSetsItsBandsAndRaisesAfterFiveSteadyFramesOutOfBand) {
  Frames(7);  // Settling.
  EXPECT_EQ(r->hint.watch.settleCount, 7u);
  EXPECT_EQ(r->hint.bands.hintWindowCount, 15u);
  Frames(3);  // Three frames with the master lens position: the bands are set.
  EXPECT_EQ(r->hint.watch.bandsValid, 1);
  EXPECT_EQ(r->hint.watch.afScanEnd, 20u);
  EXPECT_EQ(r->hint.bands.hintWinWeight[7], 16u);

  // The scene changes: every score doubles and then stays.
  for (size_t i = 0; i < 15; ++i) frame.score[i] = 200000;
  Frames(7);  // The means move: not steady yet.
  EXPECT_EQ(r->hint.watch.hintRaised, 0);
  int raisedAt = 0;
  for (int i = 1; i <= 10 && raisedAt == 0; ++i) {
    Frames(1);
    if (r->hint.watch.hintRaised != 0) raisedAt = i;
  }
  EXPECT_EQ(raisedAt, 5);
  EXPECT_EQ(host.setUps, 1);
  EXPECT_EQ(r->hint.watch.bandsValid, 0);
  EXPECT_EQ(r->hint.plan.scanRangeStart, 0u) << "lying face up keeps the full range";
}

TEST_F(FocusHintTest, ABusyEngineStartsSettlingAgain) {
  Frames(12);
  ASSERT_EQ(r->hint.watch.bandsValid, 1);
  host.busy = true;
  Frames(1);
  EXPECT_EQ(r->hint.watch.bandsValid, 0);
  EXPECT_EQ(r->hint.watch.settleCount, 0u);
}

TEST_F(FocusHintTest, AShakeMarksEveryWindowOutOfBand) {
  Frames(12);
  ASSERT_EQ(r->hint.watch.bandsValid, 1);
  settings.gravity[0] = 0.5f;  // A change of 0.25 against T^2 = 0.0004.
  Frames(1);
  // A low bound of 2 over a high bound of 0 is a band no score can lie in, so the shake puts the
  // window out of band whatever its score.
  EXPECT_EQ(r->hint.bands.hintScoreLow[3], 2);
  EXPECT_EQ(r->hint.bands.hintScoreHigh[3], 0);
  EXPECT_EQ(r->hint.bands.hintWinWeight[3], 1u);
}

TEST_F(FocusHintTest, AFocusNowTimeLimitSuspendsTheVote) {
  r->focusNowRequest.focusNowPending = 1;
  r->focusNowRequest.focusNowTimeoutMs = 500;
  Frames(12);
  EXPECT_EQ(r->focusNowRequest.focusNowPending, 1);
  for (size_t i = 0; i < 15; ++i) frame.score[i] = 200000;
  // Without a pending request the same doubling raised the hint on its twelfth frame; here the run
  // must still be 0 after twelve.
  Frames(12);  // 400 ms since the wait began.
  EXPECT_EQ(r->hint.watch.outOfBandRun, 0u);
  // Four more make 16 frames, 533 ms, past the limit of 500.
  Frames(4);
  EXPECT_EQ(r->focusNowRequest.focusNowPending, 0) << "cleared once 500 ms have passed";
}

TEST_F(FocusHintTest, TheGravityLogHoldsAtMost256Vectors) {
  frame.focusBusy = 1;
  // 300 frames overrun the log by 44, so the count has to stop at 256.
  Frames(300);
  EXPECT_EQ(r->hint.watch.gravityLogCount, 256u);
  EXPECT_EQ(r->hint.watch.orientationClass, 4) << "lying face up";
}

TEST_F(FocusHintTest, VersionTwoOnlyFlagsMotion) {
  for (int i = 0; i < 12; ++i) {
    host.now += 33333;
    af::GetFocusHintV2(host, settings, frame, *r);
  }
  ASSERT_EQ(r->hint.watch.bandsValid, 1);
  // The same shake that empties the bands under GetFocusHint must here set the flag and leave the
  // low bound alone.
  settings.gravity[0] = 0.5f;
  host.now += 33333;
  af::GetFocusHintV2(host, settings, frame, *r);
  EXPECT_EQ(r->hint.watch.hintMotionFlag, 1);
  EXPECT_NE(r->hint.bands.hintScoreLow[3], 2);
}

}  // namespace
