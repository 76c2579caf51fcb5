/*
 * Runs synthetic traces through the feature pipeline and checks the cadence analyser's step count,
 * stillness flag and choice of window length. A helper feeds samples in batches, runs a window
 * whenever one is due and adds up what the cadence windows report; the gait and rest tests judge
 * those sums. The other two tests set the activity type on the analyser directly, one of them
 * without any samples.
 */
#include <gtest/gtest.h>

#include "traces.h"

namespace tz {
namespace {

using testing::Motion;

struct CadenceRun {
  uint64_t steps = 0;
  int windows = 0;
  int still = 0;
  TZCadenceCode last = TZCadenceCode::kWeak;
};

CadenceRun Analyse(Motion motion, double seconds) {
  TZExtractorList list;
  TZClassifierFeatures features;
  features.start(list);
  const std::vector<testing::Sample> trace = testing::Trace(motion, seconds);
  CadenceRun run;
  for (size_t i = 0; i < trace.size(); ++i) {
    features.append(static_cast<float>(trace[i].x), static_cast<float>(trace[i].y),
                    static_cast<float>(trace[i].z), 10'000 * (i + 1));
    // The remainder is tested first, so a batch is processed only after 32 new samples; those
    // after the last full batch are appended but not analysed.
    if ((i + 1) % 32 != 0 || !features.processBatch()) continue;
    const TZFeatureWindow window = features.runWindow();
    for (size_t n = 0; n < window.cadence.count; ++n) {
      const TZCadenceWindow& w = window.cadence.windows[n];
      run.steps += static_cast<uint64_t>(w.steps);
      run.still += w.still;
      run.last = w.code;
      ++run.windows;
      EXPECT_EQ(w.low_band, window.low_band_power);
    }
  }
  EXPECT_EQ(run.steps, features.cadence().totalSteps());
  return run;
}

TEST(Cadence, IntegratesTheGaitIntoSteps) {
  // 60 s at 2 steps a second; the windows cover 58.9 s of it.
  const CadenceRun run = Analyse(Motion::kGait, 60);
  // 6000 samples hold 187 full batches, 5984 samples. The first window ends at sample 512 and the
  // others follow every 256, the last at 5888: (5888 - 512) / 256 + 1 = 22.
  EXPECT_EQ(run.windows, 22);
  EXPECT_NEAR(static_cast<double>(run.steps), 120, 12);
  EXPECT_EQ(run.still, 0);
  EXPECT_NE(run.last, TZCadenceCode::kWeak);
}

TEST(Cadence, RestHasNoStepsAndIsStill) {
  const CadenceRun run = Analyse(Motion::kRest, 20);
  EXPECT_EQ(run.steps, 0u);
  EXPECT_EQ(run.still, run.windows);
  EXPECT_EQ(run.last, TZCadenceCode::kWeak);
}

TEST(Cadence, WindowFollowsTheActivityType) {
  // One analyser takes all rows in turn, so each expectation depends on the type the row before
  // left behind.
  TZCadenceAnalyser analyser;
  const struct {
    uint32_t type;
    bool mode;
    bool applied;
    int8_t event;
    uint32_t window, state_code;
  } steps[] = {
      {17, false, true, TZCadenceAnalyser::kToShortWindow, 64, 6},
      {17, false, true, TZCadenceAnalyser::kNoEvent, 64, 6},  // 17 is never ignored.
      {1, false, true, TZCadenceAnalyser::kToLongWindow, 128, 6},
      {1, false, false, TZCadenceAnalyser::kNoEvent, 128, 6},  // Unchanged: ignored.
      {3, false, true, TZCadenceAnalyser::kNoEvent, 128, 8},
      {18, false, true, TZCadenceAnalyser::kToShortWindow, 64, 6},
      {14, true, true, TZCadenceAnalyser::kToLongWindow, 128, 4},
      {9, false, true, TZCadenceAnalyser::kNoEvent, 128, 6},
  };
  for (const auto& step : steps) {
    const TZCadenceAnalyser::SettingChange change = analyser.setActivityType(step.type, step.mode);
    EXPECT_EQ(change.applied, step.applied) << step.type;
    // The event reports a change of length, not of type: going from 1 to 3 moves the state code
    // from 6 to 8 but keeps 128, so it is applied without an event.
    EXPECT_EQ(change.event, step.event) << step.type;
    EXPECT_EQ(analyser.windowLength(), step.window) << step.type;
    EXPECT_EQ(analyser.stateCode(), step.state_code) << step.type;
  }
  EXPECT_FLOAT_EQ(analyser.cadenceRatio(), 0.4f);
}

TEST(Cadence, ShortWindowsAreAnalysedTwicePerWindow) {
  TZExtractorList list;
  TZClassifierFeatures features;
  features.start(list);
  (void)features.cadence().setActivityType(17, false);
  testing::Feed(features, testing::Trace(Motion::kGait, 8));
  const TZCadenceWindows windows = features.cadence().analyse(features.preprocessing(), 0);
  // Type 17 halves the window from 128 to 64, so one call returns two of them.
  EXPECT_EQ(windows.count, 2u);
}

}  // namespace
}  // namespace tz
