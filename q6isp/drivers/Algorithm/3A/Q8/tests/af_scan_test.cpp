// The one-shot scan, the manual position and the result exports of the focus engine, driven
// frame by frame over a scene whose sharpness the test knows.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/tests/af_engine_fixture.h"

namespace af_test {
namespace {

// Eight steps of 32 from 0, with the last entry at 255 instead of 256 so that it stays a valid
// lens position. 128 sits at index 4, which the history checks below use as the expected peak.
constexpr uint16_t kDefaultPositions[] = {0, 32, 64, 96, 128, 160, 192, 224, 255};

/// Runs a one-shot scan to its end; answers the lens positions of the frames it measured.
std::vector<uint16_t> RunScan(ScanLoop& loop, int* doneFrames) {
  std::vector<uint16_t> visited;
  loop.engine().SingleAF(false, false, false, false);
  *doneFrames = 0;
  // State 0 means no scan is running, so the loop ends by itself when the engine finishes. The
  // bound of 20 frames stops a scan that never finishes, and the callers' checks on position and
  // done count then fail.
  for (int frame = 0; frame < 20 && loop.engine().oneShotState != 0; ++frame) {
    // Both values must be read before OneShotFrame(), which moves the lens to the newly reported
    // position and may append to the history. Read afterwards, the position would be the next
    // step's instead of the one this frame was exposed at.
    const uint16_t exposedAt = loop.lens();
    const uint32_t recorded = loop.engine().historyCount;
    loop.OneShotFrame();
    // A frame counts as measured when the engine's history grew during it. Frames that merely send
    // the lens somewhere, such as the first one of a scan, leave the count alone and are skipped.
    if (loop.engine().historyCount > recorded) visited.push_back(exposedAt);
    *doneFrames += loop.result().afDone;
  }
  return visited;
}

// The scene peaks at 142, between two search steps. 128 is 14 away and scores exp(-196/3200) =
// 0.941, while 160 is 18 away and scores exp(-324/3200) = 0.904, so without peak prediction the
// scan has to settle on 128.
TEST(AFOneShotScan, VisitsTheSearchPositionsAndEndsOnTheBestStep) {
  ScanLoop loop(142);
  int done = 0;
  const std::vector<uint16_t> visited = RunScan(loop, &done);
  EXPECT_EQ(visited,
            std::vector<uint16_t>(std::begin(kDefaultPositions), std::end(kDefaultPositions)));
  EXPECT_EQ(loop.engine().BestScanPos(), 128);
  EXPECT_EQ(loop.lens(), 128);
  // RunScan adds up afDone over all frames, so 1 means that completion was signalled in a single
  // frame and not repeated.
  EXPECT_EQ(done, 1);
  EXPECT_EQ(loop.host().bestScanPos, 128);
  EXPECT_EQ(loop.result().lensRequest, 1);  // Every step of the scan asks for the lens.
  sAFMetaData idle{};
  // The loop's result is still the one from the scan's last frame. A fresh export from the now
  // idle engine must no longer request the lens.
  loop.engine().GetMetaData(&idle, nullptr, false, false);
  EXPECT_EQ(idle.lensRequest, 0);

  uint32_t count = 0;
  uint16_t positions[256] = {};
  auto history = std::make_unique<wire::sCIspAFScoreHistory>();
  loop.engine().ScanHistoryGet(&count, positions, history.get());
  ASSERT_EQ(count, 9u);
  EXPECT_TRUE(std::equal(positions, positions + 9, std::begin(kDefaultPositions)));
  // Expose() scales window w by 1 + w/64, so the windows differ in level but share one curve
  // shape. Each must therefore peak at index 4 whatever its gain.
  for (int w = 0; w < 16; ++w) {
    const auto& record = history->window[w];
    ASSERT_EQ(record.valid, 1) << w;
    int peak = 0;
    for (int i = 1; i < 9; ++i) {
      if (record.score[i].get() > record.score[peak].get()) peak = i;
    }
    EXPECT_EQ(peak, 4) << "window " << w;
  }
}

TEST(AFOneShotScan, TheHostSectionsCarryTheScanHistory) {
  ScanLoop loop(142);
  // The history buffers are allocated before the scan starts, so that they exist while its steps
  // are being recorded.
  loop.engine().AllocateAFHistoryBuffers(1);
  int done = 0;
  RunScan(loop, &done);
  auto host = std::make_unique<wire::sCIspMetaDataSharedAF>();
  auto cbaf = std::make_unique<wire::sCIspMetaDataSharedCBAFDebug>();
  auto blur = std::make_unique<wire::sCIspMetaDataSharedBlurAFDebug>();
  loop.engine().GetScanHistoryMetaData(host.get());
  EXPECT_EQ(host->historyCount, 9u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(host->historyPosition[i], kDefaultPositions[i]);
  // Slot 9 is the first one past the nine recorded steps. It has to read 0, both here and in the
  // window scores below, so that a reader going past historyCount finds no stale step.
  EXPECT_EQ(host->historyPosition[9], 0);
  for (int w = 0; w < 16; ++w) {
    for (int i = 0; i < 9; ++i) {
      if (i != 4) EXPECT_LT(host->historyScore[w][i], host->historyScore[w][4]) << w << " " << i;
    }
    EXPECT_EQ(host->historyScore[w][9], 0u);
  }
  loop.engine().GetNewStatsScanHistoryMetaData(host.get(), cbaf.get(), blur.get(), nullptr, false,
                                               false, false, false, false);
  EXPECT_EQ(cbaf->engineState.historyCount, 9u);
  EXPECT_EQ(cbaf->engineState.historyPosition[4], 128);
  // The test sets no percentile, so 75 is the value the engine starts with.
  EXPECT_EQ(cbaf->engineState.parameters.weightPercentile, 75);
}

TEST(AFOneShotScan, PeakPredictionPutsTheLensBetweenTheSteps) {
  // Scores in the ratio 516,206 : 940,588 : 903,707 at 96, 128, 160: the integer vertex is
  // 128 + floor(28 / 2) = 142.
  ScanLoop loop(142);
  // This switch is the one difference from the first test, which ends on 128 for the same scene.
  // It is set before the scan starts, and the result is a position that is not in the search list.
  loop.engine().PeakPredictionEnable(true);
  int done = 0;
  RunScan(loop, &done);
  EXPECT_EQ(loop.engine().BestScanPos(), 142);
  EXPECT_EQ(loop.lens(), 142);
  EXPECT_EQ(loop.host().bestScanPos, 142);
}

TEST(AFOneShotScan, StateThreeIsReportedOnceWithItsReferences) {
  ScanLoop loop(142);
  int done = 0;
  RunScan(loop, &done);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(loop.engine().oneShotState, 0u);
  EXPECT_EQ(loop.engine().referencePosition, 128);
  // Nothing computes scores after RunScan returns, so WeightedScore() still holds the last frame's
  // value. The equality ties the stored reference to that frame and not to an earlier step of the
  // scan.
  EXPECT_EQ(loop.engine().referenceScore, loop.engine().WeightedScore());
}

TEST(AFOneShotScan, FirstFrameMarksNoHistoryOfAnEmptyScan) {
  // A scan that has measured nothing leaves the history untouched: the marker of its start has
  // no slot to go to, and later steps still append.
  ScanLoop loop(142);
  loop.engine().SingleAF(false, false, false, false);
  // The lens already stands at 0, the first search position, yet this frame is not recorded. The
  // next two frames add 0 and 32, which is why three frames give a count of 2.
  loop.OneShotFrame();
  EXPECT_EQ(loop.engine().historyCount, 0u);
  loop.OneShotFrame();
  loop.OneShotFrame();
  EXPECT_EQ(loop.engine().historyCount, 2u);
  EXPECT_EQ(loop.engine().positionHistory[0], 0);
  EXPECT_EQ(loop.engine().positionHistory[1], 32);
}

TEST(AFOneShotScan, AdaptiveScanWithItsDirectionSearchFindsThePeak) {
  struct Case {
    uint16_t start;
    double inFocus;
  };
  // The starts cover a peak well above the lens, a peak well below it and one only 10 away, so the
  // direction search has to choose both ways and also cope with starting almost in focus.
  for (const Case c : {Case{60, 142}, Case{200, 90}, Case{120, 130}}) {
    ScanLoop loop(c.inFocus);
    Engine& e = loop.engine();
    e.AllocateAFHistoryBuffers(1);
    sMetaData& frame = loop.frame();
    frame.focusScan.frameDuration = 8533;  // 30 fps.
    frame.focusScan.stepSize[0] = 8;
    frame.focusScan.stepSize[1] = 12;
    frame.focusScan.stepSize[2] = 24;
    frame.focusScan.focusScale = 1.0f;
    frame.focusScan.countValue = 10;  // Past the start limit: the jitter decides the direction.
    frame.focusScan.stepValue = 12;
    // The simulated lens and the engine keep separate positions, and ScanLoop's lens starts at 0.
    // Both are set to the same start so that the first exposure matches where the engine believes
    // the lens is.
    loop.SetLens(c.start);
    e.SetInitialPosition(c.start);
    e.SingleAF(false, true, true, true);
    int frames = 0;
    for (; frames < 120 && e.oneShotState != 0; ++frames) loop.AdaptiveFrame();
    // The loop also stops after 120 frames, so this check tells a finished scan from one that ran
    // out of frames. The tolerance of 12 below equals the medium step, stepSize[1].
    EXPECT_EQ(e.oneShotState, 0u) << c.start;
    EXPECT_GT(frames, 8) << c.start;
    // Without a region or a peak prediction the scan ends on its best step.
    EXPECT_NEAR(loop.lens(), c.inFocus, 12) << "from " << c.start << " in " << frames << " frames";
  }
}

TEST(AFManualPosition, MovesThenTakesItsReferences) {
  ScanLoop loop(100);
  Engine& e = loop.engine();
  e.ManualPositionSet(100, 100, true);
  sAFMetaData m{};
  wire::sCIspMetaDataSharedAF host{};

  loop.Expose();
  e.SetStats(&loop.stats().Header(), nullptr);
  e.ComputeWeightedAFScore(&host, &loop.frame(), false, nullptr, false, false);
  e.ProcessManualPosition(false);
  // The request is reported as done with position 100 while the simulated lens is still at 0.
  // State 2 shows that the engine is not finished: it still needs a frame taken at the new
  // position.
  e.GetManualPositionMetaData(&m, &host);
  EXPECT_EQ(e.BestScanPos(), 100);
  EXPECT_EQ(m.manualState, 2u);
  EXPECT_EQ(m.afDone, 1);
  EXPECT_EQ(m.position, 100);
  EXPECT_EQ(m.reportedManualRequestId, 100u);
  EXPECT_EQ(host.focusPosition, 100);

  // The lens has to arrive and be exposed again before the second pass, because the reference
  // score is taken from this frame. At lens 0 the contrast is exp(-10000/3200), about 0.04 of the
  // peak, and would be a useless reference for position 100.
  loop.SetLens(100);
  loop.Expose();
  e.ComputeWeightedAFScore(&host, &loop.frame(), false, nullptr, false, false);
  e.ProcessManualPosition(false);
  e.GetManualPositionMetaData(&m, &host);
  EXPECT_EQ(m.manualState, 0u);
  EXPECT_EQ(e.referencePosition, 100);
  EXPECT_EQ(e.referenceScore, e.WeightedScore());
  EXPECT_FALSE(e.IsManualPositionInProcess());
}

TEST(AFExports, ReportedPositionAndStatus) {
  ScanLoop loop(100);
  Engine& e = loop.engine();
  sAFMetaData m{};
  e.SetInitialPosition(77);
  e.FocusPosOverride(255);
  e.GetMetaData(&m, nullptr, false, false);
  EXPECT_EQ(m.position, 255);
  // 255 is the highest position that overrides. 256 lies outside the lens range and switches the
  // override off, after which the initial position 77 shows again: the override changed what was
  // reported, not the position held underneath.
  e.FocusPosOverride(256);
  e.GetMetaData(&m, nullptr, false, false);
  EXPECT_EQ(m.position, 77);
  EXPECT_EQ(m.kind, sAFMetaData::kKind);
  EXPECT_EQ(m.focusStatus, 0u);
  e.ManualPositionSet(1, 10, false);
  // Activity 2 is reported as soon as the manual request is set, before any
  // ProcessManualPosition() call.
  e.GetManualPositionMetaData(&m, nullptr);
  EXPECT_EQ(m.focusActivity, 2u);
}

TEST(AFExports, SearchPositionsOfAFullListReportACountByte) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  uint8_t in[256], out[256];
  for (int i = 0; i < 256; ++i) in[i] = static_cast<uint8_t>(i);
  e->SetSearchPosition(in, 256);
  // The start value 99 proves that the count is written. It passes through a byte, so 256 becomes
  // 256 mod 256 = 0, although all 256 positions are copied. A caller cannot tell a full list from
  // an empty one by this count.
  uint16_t count = 99;
  e->GetSearchPosition(out, &count);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(std::equal(in, in + 256, out));
}

TEST(AFExports, ScanHistoryReportsAtMost256Steps) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  // The count is forced past the size of the caller's array. Without the limit, copying 300 steps
  // would write 44 entries beyond the end of positions.
  e->historyCount = 300;
  uint32_t count = 0;
  uint16_t positions[256];
  auto history = std::make_unique<wire::sCIspAFScoreHistory>();
  e->ScanHistoryGet(&count, positions, history.get());
  EXPECT_EQ(count, 256u);
}

TEST(AFExports, GravityAngle) {
  // Vector i is (x[i], y[i], z[i]): the first lies along x, the second along y and the third has
  // zero length. The last argument says how many of them are compared.
  const float x[] = {1, 0, 0}, y[] = {0, 1, 0}, z[] = {0, 0, 0};
  EXPECT_EQ(CAFAFE::GetMaxGravityAngle(x, y, z, 1), 0.0f);
  // Zero-length vectors have no direction, and dividing by their length would give NaN. The exact
  // comparison with 0 rules that out, since NaN equals nothing.
  EXPECT_EQ(CAFAFE::GetMaxGravityAngle(z, z, z, 3), 0.0f);
  EXPECT_NEAR(CAFAFE::GetMaxGravityAngle(x, y, z, 2), std::numbers::pi / 2, 1e-6);
  const float ax[] = {1, -1}, ay[] = {0, 0}, az[] = {0, 0};
  EXPECT_NEAR(CAFAFE::GetMaxGravityAngle(ax, ay, az, 2), std::numbers::pi, 1e-6);
}

TEST(AFWindowScore, BaseScoreIsThePerPixelSumOfTwoFilters) {
  // ((a + b) >> 4 with 12 bits dropped) / width / height, weight-averaged over active windows.
  StatsBlock stats;
  stats.SetWindow(0, 64, 32);
  stats.SetWindow(1, 16, 16);
  stats.Window(0).filterSum[6] = 3u << 20;
  stats.Window(0).filterSum[7] = 1u << 20;
  stats.Window(1).filterSum[6] = 1u << 24;
  // This is a plain CAFAFE, not the Engine used elsewhere, so the base class's scoring runs and
  // not the override in CAFAFEQ8.
  auto e = std::make_unique<CAFAFE>("AFDev00", nullptr);
  e->SetStats(&stats.Header(), nullptr);
  wire::sCIspMetaDataSharedAF host{};
  e->ComputeWeightedAFScore(&host, nullptr, false, nullptr, false, false);
  // Window 0 gives 2^22 >> 4 = 262144 over 2048 pixels = 128, and window 1 gives 2^24 >> 4 =
  // 1048576 over 256 pixels = 4096. The low 12 bits are already 0 here, so the mask changes
  // nothing.
  const uint64_t s0 = ((4ull << 20) >> 4 & ~0xFFFull) / 64 / 32;
  const uint64_t s1 = ((1ull << 24) >> 4 & ~0xFFFull) / 16 / 16;
  EXPECT_EQ(host.windowScore[0], s0);
  EXPECT_EQ(host.windowScore[1], s1);
  EXPECT_EQ(host.windowScoresValid, 1);
  // Both windows weigh the same, so the result is the plain mean (128 + 4096) / 2 = 2112. The
  // window's area does not act as a weight, although window 0 has eight times the pixels.
  EXPECT_EQ(e->WeightedScore(), (s0 + s1) / 2);
}

TEST(AFWindowScore, NoWindowsAndTheDesignatedWindow) {
  StatsBlock stats;
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->SetStats(&stats.Header(), nullptr);
  // The qualified call bypasses virtual dispatch, so the base scoring runs on an Engine whose
  // state the test can read. With no window enabled there is nothing to average, and the score
  // must be 0 and not a division by zero.
  e->CAFAFE::ComputeWeightedAFScore(nullptr, nullptr, false, nullptr, false, false);
  EXPECT_EQ(e->WeightedScore(), 0u);
  EXPECT_EQ(e->numActiveWindows, 0u);

  // Single-window mode on the designated window: no window is active.
  stats.SetWindow(3, 32, 32);
  stats.Window(3).filterSum[6] = 1u << 30;
  stats.Header().faceSize = 1;
  stats.Header().faceAFWindowIndex = 3;
  stats.Header().floatingAFWindowIndex = 3;
  e->SetStats(&stats.Header(), nullptr);
  e->CAFAFE::ComputeWeightedAFScore(nullptr, nullptr, false, nullptr, false, false);
  EXPECT_EQ(e->numActiveWindows, 0u);
  // The designated window is scored although it is not counted as active: 2^30 >> 4 = 2^26, and
  // over 32 x 32 pixels that is 65536.
  EXPECT_EQ(e->designatedScore, ((1ull << 30) >> 4 & ~0xFFFull) / 32 / 32);
  for (int w = 0; w < 16; ++w) EXPECT_EQ(e->windowActive[w], 0);
}

/// A frame at `lens` with the host's steps fine 10, medium 20 (the scan's fine step) and coarse 60.
sMetaData JitterFrame(uint16_t lens, uint32_t frameDuration = 8533) {
  sMetaData frame{};
  frame.focusFrame.lensPosition = lens;
  frame.focusScan.frameDuration = frameDuration;
  frame.focusScan.stepSize[0] = 10;
  frame.focusScan.stepSize[1] = 20;
  frame.focusScan.stepSize[2] = 60;
  frame.focusScan.focusScale = 1.0f;
  return frame;
}

TEST(AFScanSetUp, JitterNearTheEndsStartsAtThem) {
  struct Case {
    uint16_t lens;
    uint32_t hint;
    uint16_t first;
    int16_t direction;
  };
  // At 10 and 240 the lens is so close to an end that no direction needs to be sampled. The scan
  // starts at that end and runs back over the range, and jitterPhase stays 0 because no jitter
  // takes place.
  const Case cases[] = {{10, 2, 0, 1}, {240, 1, 255, -1}};
  for (const Case& c : cases) {
    auto e = std::make_unique<Engine>("AFDev00", nullptr);
    e->SingleAF(false, false, false, false);
    const sMetaData frame = JitterFrame(c.lens);
    e->GetScanDirectionFromFocusCurve(&frame, c.hint, false, false, false, false);
    EXPECT_EQ(e->scanPos[0], c.first) << c.lens;
    EXPECT_EQ(e->scanDirection, c.direction) << c.lens;
    EXPECT_EQ(e->OneShotState(), 1u);
    EXPECT_EQ(e->jitterPhase, 0u);
  }
}

TEST(AFScanSetUp, JitterFromTheMiddleSamplesTwoPositions) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->SingleAF(false, false, false, false);
  const sMetaData frame = JitterFrame(100);
  e->GetScanDirectionFromFocusCurve(&frame, 0, false, false, false, false);
  // The samples lie one and two medium steps above the lens: 100 + 20 and 100 + 40. The caller
  // passed no hint (0), and the engine records the direction it chose for the samples as hint 1.
  EXPECT_EQ(e->jitterPositions[0], 120);
  EXPECT_EQ(e->jitterPositions[1], 140);
  EXPECT_EQ(e->jitterPhase, 1u);
  EXPECT_EQ(e->scanDirectionHint, 1);
}

TEST(AFScanSetUp, StepSizesFromTheFrameRate) {
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  sMetaData frame = JitterFrame(100);
  frame.focusScan.stepSize[2] = 10;
  e->InitAdaptiveStepSizeParams(&frame, 0, false, false);
  // At 30 fps, 30 + 76 (i + 1) first falls below 900 at i = 10: the coarse step is 256 / 11.
  EXPECT_EQ(e->stepSizes[2], 23);
  // The order differs from the host's: entry 0 holds the host's medium step of 20, which the frame
  // carries at index 1.
  EXPECT_EQ(e->stepSizes[0], 20);
  EXPECT_EQ(e->stepSizes[1], 10);
  EXPECT_EQ(e->stepSizes[3], 2);
  EXPECT_EQ(e->currentStepSize, 10);

  // Without a frame duration the frame rate is 0: 16 (i + 1) < 900 first at i = 55.
  frame = JitterFrame(100, 0);
  frame.focusScan.stepSize[2] = 1;
  frame.focusScan.focusScale = 0.0f;
  e->InitAdaptiveStepSizeParams(&frame, 0, false, false);
  // 16 x 56 = 896 is still below 900 while 16 x 57 = 912 is not, so 56 steps have to cover the
  // range. The integer division gives 256 / 56 = 4, which replaces the host's coarse step of 1.
  EXPECT_EQ(e->stepSizes[2], 256 / 56);
  e->SingleAF(false, false, false, false);
  e->GetScanDirectionFromFocusCurve(&frame, 0, false, false, false, false);
  EXPECT_EQ(e->jitterSteps, 0);
}

TEST(AFScanSetUp, ScanContinuingFromTheJitter) {
  struct Case {
    uint16_t last;
    uint16_t next;
  };
  for (const Case c : {Case{140, 160}, Case{250, 255}}) {
    auto e = std::make_unique<Engine>("AFDev00", nullptr);
    // The test writes by hand the state that a rising jitter leaves: a start and two samples, each
    // 20 apart, ending at the lens.
    e->continueFromJitter = 1;
    e->jitterStartPosition = static_cast<uint16_t>(c.last - 40);
    e->jitterPositions[0] = static_cast<uint16_t>(c.last - 20);
    e->jitterPositions[1] = c.last;
    e->currentStepSize = 20;
    e->scanDirection = 1;
    const sMetaData frame = JitterFrame(c.last);
    e->InitScanAfterJitter(&frame, false, false, false);
    // The three jitter positions fill entries 0 to 2, so entry 3 is the first new step. It is the
    // last sample plus the step size: 140 + 20 = 160, while 250 + 20 = 270 is held at 255.
    EXPECT_EQ(e->scanPos[3], c.next);
    EXPECT_EQ(e->historyCount, 3u);
    EXPECT_EQ(e->positionHistory[2], c.last);
  }
}

TEST(AFScanSetUp, AScanContinuingFromTheJitterRecordsEachPositionOnce) {
  // From 60 with the peak at 142 the jitter (60, 72, 84) rises and becomes the scan's first three
  // steps: the history lists every position the lens was measured at once, in step order.
  ScanLoop loop(142);
  Engine& e = loop.engine();
  e.AllocateAFHistoryBuffers(1);
  sMetaData& frame = loop.frame();
  frame.focusScan.frameDuration = 8533;
  frame.focusScan.stepSize[0] = 8;
  frame.focusScan.stepSize[1] = 12;
  frame.focusScan.stepSize[2] = 24;
  frame.focusScan.focusScale = 1.0f;
  frame.focusScan.countValue = 10;
  frame.focusScan.stepValue = 12;
  loop.SetLens(60);
  e.SetInitialPosition(60);
  e.SingleAF(false, true, true, true);
  std::vector<uint16_t> measured;
  for (int frames = 0; frames < 120 && e.oneShotState != 0; ++frames) {
    const bool scanning = e.oneShotState == 1 || e.oneShotState == 5;
    // Frames that stay at the same position are listed once, so the list can be compared with a
    // history that holds one entry for each step.
    if (scanning && (measured.empty() || measured.back() != loop.lens())) {
      measured.push_back(loop.lens());
    }
    loop.AdaptiveFrame();
  }
  // This has to be an ASSERT, because the next check reads the first three elements and a shorter
  // list would be read past its end. Five positions also show that the scan went on beyond the
  // jitter's three.
  ASSERT_GE(measured.size(), 5u);
  EXPECT_EQ(std::vector<uint16_t>(measured.begin(), measured.begin() + 3),
            (std::vector<uint16_t>{60, 72, 84}));
  uint32_t count = 0;
  uint16_t positions[256];
  auto history = std::make_unique<wire::sCIspAFScoreHistory>();
  e.ScanHistoryGet(&count, positions, history.get());
  // The whole lists are compared, so a jitter position recorded a second time by the scan would
  // make the history longer and fail here.
  EXPECT_EQ(std::vector<uint16_t>(positions, positions + count), measured);
}

TEST(AFScanSetUp, TileSetsStayInTheirStepRecords) {
  // The statistics may count 64 tiles in a set; a step's record holds 16 of each.
  StatsBlock s;
  s.Tiles().objectEnable[0] = 1;
  s.Tiles().tileCount[0] = 64;
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  e->AllocateAFHistoryBuffers(1);
  // Every tile of the set gets a 5, so a tile copied beyond the first 16 would leave a visible
  // mark.
  for (auto& tile : e->tileScore[0][0]) tile = 5;
  e->SetStats(&s.Header(), nullptr);
  e->UpdateOneShotScanData(0, true, true);
  const uint64_t* record = e->tileScoreHistory[0];
  // Tile t is stored at index 4t, so 16 tiles take up entries 0 to 63. Tile 16 would land on entry
  // 64, which belongs to what follows in the record and must stay 0.
  for (int t = 0; t < 16; ++t) EXPECT_EQ(record[4 * t], 5u) << t;
  for (int i = 64; i < 128; ++i) EXPECT_EQ(record[i], 0u) << i;
}

}  // namespace
}  // namespace af_test
