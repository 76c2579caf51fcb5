// Peak tracking, the follow and continuous-focus switches, and the phase-detection fusion of the
// focus engine.
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/tests/af_engine_fixture.h"
#include "q6isp/filters/PDAF/CPDAFResult.h"

namespace af_test {
namespace {

TEST(AFPeakTracking, ApproachIsSpeedLimited) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->peakTrackingState = kPTFinalApproach;
  e->bestScanPos = 100;
  e->finalTarget = 103;
  e->ApproachStep();
  // The step shrinks with the distance. With 3 to go the lens moves 2, and then the remaining 1
  // lands exactly on the target instead of overshooting it; reaching the target is what changes
  // the state to settled. With 200 to go, as below, one step covers 64.
  EXPECT_EQ(e->bestScanPos, 102);
  e->ApproachStep();
  EXPECT_EQ(e->bestScanPos, 103);
  EXPECT_EQ(e->peakTrackingState, uint32_t{kPTSettled});

  e->peakTrackingState = kPTFinalApproach;
  e->bestScanPos = 0;
  e->finalTarget = 200;
  e->ApproachStep();
  EXPECT_EQ(e->bestScanPos, 64);
}

TEST(AFPeakTracking, RangeEndWithAShortHistoryRestartsTurned) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  int16_t direction = 1;
  uint32_t state = kPTEvaluate;
  // The engine is new, so its tracking history is empty. A position beyond the range is held at
  // the end, and tracking restarts in the opposite direction.
  EXPECT_EQ(e->CheckForPeakTrackingLimits(false, false, false, false, 300, 2, &direction, &state),
            255);
  EXPECT_EQ(direction, -1);
  EXPECT_EQ(state, uint32_t{kPTRestart});
  // Direction and state carry over from the call above, so this one enters with -1 and the turn at
  // the lower end brings it back to 1. The last call, inside the range, returns its position
  // unchanged.
  EXPECT_EQ(e->CheckForPeakTrackingLimits(false, false, false, false, -5, 1, &direction, &state),
            0);
  EXPECT_EQ(direction, 1);
  EXPECT_EQ(e->CheckForPeakTrackingLimits(false, false, false, false, 140, 1, &direction, &state),
            140);
}

TEST(AFPeakTracking, SpeedIndexBeyondTheTableUsesTheOverride) {
  ScanLoop loop(120);
  Engine& e = loop.engine();
  e.PeakTrackingAFStart(kAFPeakTrackingContrast, false);
  loop.Expose();
  e.SetStats(&loop.stats().Header(), nullptr);
  e.ComputeWeightedAFScore(nullptr, &loop.frame(), false, nullptr, false, false);
  e.ProcessPeakTrackingAF(false, 0, false, false, false, false, &loop.frame(), 100, 0, 11, false,
                          false);
  // No speed table was installed in this test, so the steps 4 and 0 cannot come from one. The
  // index 11 stands where the other tests pass 3.
  EXPECT_EQ(e.initialStep, 4);
  EXPECT_EQ(e.trackingStep, 0);
  EXPECT_EQ(e.peakTrackingState, uint32_t{kPTProbe});
}

/// Peak tracking from lens 100 with every speed {8, 16}, a frame at a time until it ends (at most
/// `frames`); `expose` sets the frame's filter sums at the lens.
template <typename Expose>
void TrackToTheEnd(ScanLoop& loop, bool designated, int frames, Expose expose) {
  Engine& e = loop.engine();
  wire::sFocusPeakTrackingSpeedTable table{};
  for (auto& entry : table.entry) entry = {8, 16};
  // The table is a local variable. The matching call with nullptr at the end of this function
  // leaves the engine without a pointer to it once the function returns.
  e.SetPeakTrackingSpeedTable(&table);
  loop.SetLens(100);
  e.PeakTrackingAFStart(kAFPeakTrackingContrast, false);
  sAFMetaData m{};
  // The loop ends when tracking finishes or the frame limit is reached. Callers check
  // IsPeakTrackingFocusInProcess() afterwards to tell the two apart.
  for (int frame = 0; frame < frames && e.IsPeakTrackingFocusInProcess(); ++frame) {
    expose();
    e.SetStats(&loop.stats().Header(), nullptr);
    e.ComputeWeightedAFScore(nullptr, &loop.frame(), false, nullptr, false, false);
    e.ProcessPeakTrackingAF(false, 0, false, false, false, false, &loop.frame(), 100, 0, 3,
                            designated, false);
    e.GetPeakTrackingMetaData(&m, nullptr);
    // This closes the loop: the next frame's sums are taken where the engine sent the lens.
    // Without it every frame would show the contrast at 100, and there would be no slope to climb.
    loop.SetLens(m.position);
  }
  e.SetPeakTrackingSpeedTable(nullptr);
}

TEST(AFPeakTracking, ClimbsToThePeakAndSettles) {
  ScanLoop loop(150);
  Engine& e = loop.engine();
  TrackToTheEnd(loop, false, 60, [&] { loop.Expose(); });
  EXPECT_FALSE(e.IsPeakTrackingFocusInProcess());
  EXPECT_NEAR(e.BestScanPos(), 150, 4);
  EXPECT_EQ(e.referencePosition, e.BestScanPos());
}

TEST(AFPeakTracking, TheDesignatedWindowLeadsWhenAsked) {
  // The other windows peak at 150, the designated window 5 at 190: asked to, tracking climbs to
  // the designated window's peak and keeps that window's score as its reference.
  for (const bool designated : {false, true}) {
    ScanLoop loop(150);
    Engine& e = loop.engine();
    // The designated window is set in both runs, so the flag passed to the engine is the one thing
    // that differs between them.
    loop.stats().Header().floatingAFWindowIndex = 5;
    double windowFiveContrast = 0;
    TrackToTheEnd(loop, designated, 80, [&] {
      // Expose() writes all 16 windows, so window 5 has to be overwritten after it. In the other
      // order its peak at 190 would be lost.
      loop.Expose();
      const auto sum = static_cast<uint64_t>(1e9 * Sharpness(loop.lens(), 190) *
                                             ScanLoop::kQuarterArea / double(1u << 21));
      loop.stats().Window(5).filterSum[6] = sum;
      loop.stats().Window(5).filterSum[7] = sum;
      windowFiveContrast = 2e9 * Sharpness(loop.lens(), 190);  // Filters 6 and 7.
    });
    EXPECT_FALSE(e.IsPeakTrackingFocusInProcess()) << designated;
    EXPECT_NEAR(e.BestScanPos(), designated ? 190 : 150, 4) << designated;
    EXPECT_EQ(e.referencePosition, e.BestScanPos()) << designated;
    // Each sum is cut to an integer, and one unit is worth 2^21 / 2500, about 839, in the score.
    // Two filters can thus be off by nearly 1678, which the tolerance of 10000 covers.
    if (designated) EXPECT_NEAR(double(e.referenceScore), windowFiveContrast, 1e4);
  }
}

TEST(AFPeakTracking, ZeroStepDivisorProbesInPlaceAndGivesUpAfterNineRounds) {
  ScanLoop loop(150);
  Engine& e = loop.engine();
  e.AllocateAFHistoryBuffers(1);
  wire::sFocusPeakTrackingSpeedTable table{};
  for (auto& entry : table.entry) entry = {20, 30};
  e.SetPeakTrackingSpeedTable(&table);
  // The divisor of 0 turns the table's steps of 20 and 30 into 0, so the engine probes without
  // asking for a move.
  loop.frame().focusScan.stepDivisor = 0.0f;
  // The reference differs from the lens position of 120, so a final target of 90 shows that giving
  // up returns to the reference and does not stay in place.
  e.referencePosition = 90;
  loop.SetLens(120);
  e.PeakTrackingAFStart(kAFPeakTrackingContrast, false);
  int frames = 0;
  for (; frames < 200 && e.peakTrackingState != kPTFinalApproach; ++frames) {
    // The lens is never moved in this loop, so every round measures the same contrast and no probe
    // can find a direction.
    loop.Expose();
    e.SetStats(&loop.stats().Header(), nullptr);
    e.ComputeWeightedAFScore(nullptr, &loop.frame(), false, nullptr, false, false);
    e.ProcessPeakTrackingAF(false, 0, true, false, false, false, &loop.frame(), 120, 1, 3, false,
                            false);
    EXPECT_EQ(e.initialStep, 0);
  }
  EXPECT_EQ(e.probeRounds, 9u);
  EXPECT_EQ(e.finalTarget, 90);
}

TEST(AFPeakTracking, HistoryKeepsTheNewest65) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  // The 66 appended values are 0 to 65, one more than the history holds. The oldest, 0, drops out
  // and the others move down, which leaves 1 at index 0 and 65 at index 64.
  for (uint16_t i = 0; i < 66; ++i) e->AppendHistory(i, i, 64, nullptr);
  EXPECT_EQ(e->ptHistoryCount, 65u);
  EXPECT_EQ(e->ptHistoryPosition[0], 1);
  EXPECT_EQ(e->ptHistoryPosition[64], 65);
}

TEST(AFPositions, FollowContinuousAndSlaveSwitches) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->FollowPositionSet(80, false);
  EXPECT_TRUE(e->IsFollowPositionInProcess());
  e->ProcessFollowPosition(false);
  EXPECT_EQ(e->BestScanPos(), 80);
  // The first pass takes over the position, and by the end of the second the request is finished
  // and 80 has become the reference.
  e->ProcessFollowPosition(false);
  EXPECT_FALSE(e->IsFollowPositionInProcess());
  EXPECT_EQ(e->referencePosition, 80);

  e->ResetPdafState(3);
  // Switching continuous focus on keeps the phase-detection state that was set before, while
  // switching it off clears the state to 0.
  e->EnableContinuousFocus(true);
  EXPECT_EQ(e->PdafState(), 3u);
  e->EnableContinuousFocus(false);
  EXPECT_EQ(e->PdafState(), 0u);

  e->SetSlaveWindowID(3);
  // Resetting the slave window does not erase the record of the last one used: the metadata still
  // reports 3.
  e->ResetSlaveWindowID();
  sAFMetaData m{};
  e->GetMetaData(&m, nullptr, false, false);
  EXPECT_EQ(m.lastSlaveWindowId, 3);
}

/// A phase-detection result with a blend weight of 1 everywhere.
std::unique_ptr<CPDAFResult> PdafResult(uint32_t status, float confidence, float estimate,
                                        uint16_t band, uint16_t step) {
  auto r = std::make_unique<CPDAFResult>();
  r->status = status;
  // The field names differ from the roles they play here: speed carries the confidence, curveC the
  // dead band and curveD the step limit.
  r->speed = confidence;
  r->targetPos = estimate;
  r->focusPosGoal = static_cast<uint16_t>(estimate);
  r->curveC = band;
  r->curveD = step;
  for (int i = 0; i < 8; ++i) r->control[i] = {static_cast<float>(i * 32), 1.0f};
  return r;
}

TEST(AFPhaseDetection, StepsAlongTheBlendWithinItsLimits) {
  struct Case {
    uint16_t lens;
    float estimate;
    uint16_t band, step;
    uint16_t expected;
  };
  const Case cases[] = {
      {60, 180.0f, 2, 64, 124},  // The step limit.
      {103, 100.0f, 4, 0, 100},  // Inside the dead band: straight to the target.
      {100, 180.0f, 0, 0, 180},
  };
  for (const Case& c : cases) {
    auto e = std::make_unique<Engine>("AFDev00", nullptr);
    e->SetInitialPosition(c.lens);
    // A confidence of 0 still counts as a result; the test below uses a negative one for no
    // result.
    auto r = PdafResult(2, 0.0f, c.estimate, c.band, c.step);
    e->UpdatePDAF(*r);
    e->ProcessPDAF(r.get(), 0, 0);
    EXPECT_EQ(e->BestScanPos(), c.expected) << c.lens << " to " << c.estimate;
    EXPECT_EQ(e->PdafState(), 2u);
  }
}

TEST(AFPhaseDetection, NoResultRestartsFromTheLensAndStatusFourMovesTheReference) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->SetInitialPosition(70);
  auto none = PdafResult(2, -1.0f, 200.0f, 0, 0);
  e->UpdatePDAF(*none);
  // The estimate of 200 is ignored because of the negative confidence. Both the smoothed estimate
  // and the target start again from the lens at 70, so a later result does not blend with an
  // invalid one.
  EXPECT_EQ(e->pdafSmoothedEstimate, 70.0f);
  EXPECT_EQ(e->pdafLensTarget, 70);

  auto locked = PdafResult(4, 0.5f, 90.0f, 0, 0);
  e->UpdatePDAF(*locked);
  e->ProcessPDAF(locked.get(), 0, 0);
  // With status 4 the lens stays at 70 although the estimate is 90; the estimate goes into the
  // reference position instead.
  EXPECT_EQ(e->BestScanPos(), 70);
  EXPECT_EQ(e->referencePosition, 90);
}

}  // namespace
}  // namespace af_test
