// The search-position generators, their trimming and the acceptable focus bands, against lists and
// bands worked out by hand from the spacing rules.
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/filters/Algorithm/AF/af_focus_bands.h"
#include "q6isp/filters/Algorithm/AF/af_search_positions.h"

namespace {

using af::SearchPlan;

/// The plan as a channel starts it: 13 positions over 13-255, knee 70, slopes 1.2 and 1.0.
SearchPlan StartPlan() {
  // Zeroing first matters: the range start, the scan start, the restriction start and the pending
  // trim are not set below, and the tests count on them being 0.
  SearchPlan plan{};
  plan.searchPosCount = 13;
  plan.lensPosMax = 255;
  plan.scanRangeEnd = 255;
  plan.scanRangeDefaultStart = 13;
  plan.scanStartsAtRangeStart = 1;
  plan.linearSpacing = 1;
  plan.spacingKnee = 70.0f;
  plan.spacingSlopeLow = 1.2f;
  plan.spacingSlopeHigh = 1.0f;
  plan.rangeRestrictEnd = 1.0f;
  return plan;
}

// Pointers do not convert to int, so these braces choose the iterator-pair constructor and copy
// `searchPosCount` entries instead of making a list of two.
std::vector<int> List(const SearchPlan& plan) {
  return {plan.searchPositions, plan.searchPositions + plan.searchPosCount};
}

// The step is numerator / lens scale x multiplier. With the default slope 1 and knee 0 the
// positions are the plain multiples: Row(32, 1.0f) at scale 1 gives 0, 32, 64 and so on.
af::AfStatsStepRow Row(int16_t numerator, float multiplier, float slope = 1.0f, uint32_t knee = 0) {
  return {.stepNumerator = numerator, .knee = knee, .slope = slope, .stepMultiplier = multiplier};
}

// Each position equals its index, so the values left after a trim show directly which entries were
// kept.
SearchPlan Ramp() {
  SearchPlan plan = StartPlan();
  std::iota(plan.searchPositions, plan.searchPositions + 256, 0);
  plan.searchPosCount = 256;
  return plan;
}

TEST(LegacySearchPositions, TwoSlopeSpacingOverTheDefaultRange) {
  SearchPlan plan = StartPlan();
  // Must run before the positions are computed: it moves the range start from 0 to the default 13,
  // where the spacing begins.
  af::getDefaultFocusScanRange(plan, 0, false);
  EXPECT_EQ(plan.scanRangeStart, 13u);
  // The spacing is even in t, not in p. The start is 13 x 1.2 = 15.6 and the end is 84 + (255 -
  // 70) = 269, hence the span of 253.4. For i = 4, t = 100.07 lies above the knee and gives 86.
  af::computeAFSearchPositions(plan, 0);
  // t = 15.6 + 253.4 i / 12; p = t / 1.2 up to t = 84, then 70 + (t - 84); rounded.
  EXPECT_EQ(List(plan),
            (std::vector<int>{13, 31, 48, 66, 86, 107, 128, 149, 171, 192, 213, 234, 255}));
  EXPECT_EQ(plan.rangeRestricted, 0);
}

TEST(LegacySearchPositions, OrientationFourAndTheFlagKeepTheFullRange) {
  // Either condition is enough alone: the second pair uses orientation 0, which gives a start of
  // 13 when the flag is off.
  for (const auto& [orientation, full] : {std::pair{4, false}, std::pair{0, true}}) {
    SearchPlan plan = StartPlan();
    af::getDefaultFocusScanRange(plan, static_cast<uint8_t>(orientation), full);
    EXPECT_EQ(plan.scanRangeStart, 0u);
    EXPECT_EQ(plan.scanStartPos, 0u);
  }
}

TEST(LegacySearchPositions, NoCountWritesNothing) {
  SearchPlan plan = StartPlan();
  plan.searchPosCount = 0;
  // 77 is a marker. It must survive even though restriction mode 2 is asked for, so neither the
  // generator nor the trim may touch the list when the count is 0.
  plan.searchPositions[0] = 77;
  af::computeAFSearchPositions(plan, 2);
  EXPECT_EQ(plan.searchPosCount, 0u);
  EXPECT_EQ(plan.searchPositions[0], 77);
}

TEST(SearchPositionTrim, RestrictionModesKeepTheirPartWithTwoBeyond) {
  // Steps of 1 give 0 to 252 and 255; mode 2 keeps up to 102 and two more, mode 1 from 127.5
  // rounded to 128, less two.
  struct Case {
    uint32_t mode;
    int first, last;
    uint32_t count;
  };
  for (const Case c : {Case{2, 0, 104, 105}, Case{1, 126, 255, 128}}) {
    SCOPED_TRACE(c.mode);
    SearchPlan plan = StartPlan();
    // The limits are fractions of the range and must be in the plan before the list is generated:
    // 0.4 x 255 = 102 for mode 2, 0.5 x 255 = 127.5 for mode 1.
    const af::RangeRestriction range = af::RangeRestrictionOf(c.mode);
    plan.rangeRestrictStart = range.start;
    plan.rangeRestrictEnd = range.end;
    af::computeNewStatsAFSearchPositions(plan, Row(1, 1.0f), 1.0f, c.mode, {}, 0);
    EXPECT_EQ(plan.rangeRestricted, 1);
    EXPECT_EQ(plan.searchPosCount, c.count);
    EXPECT_EQ(plan.searchPositions[0], c.first);
    EXPECT_EQ(plan.searchPositions[c.count - 1], c.last);
    // The entry just past the new count is cleared, so no position of the untrimmed list is left
    // behind it.
    EXPECT_EQ(plan.searchPositions[c.count], 0);
    // The initial count keeps the length from before the trim: 0 to 252 is 253 entries, and 255
    // makes 254.
    EXPECT_EQ(plan.searchPosInitCount, 254u);
  }
}

TEST(SearchPositionTrim, FromTheFarSideTheListRunsBackwards) {
  SearchPlan plan = Ramp();
  // A start above the end reverses the order, and the two extra positions are added outward at
  // both ends: 202 down to 48 is 155 entries.
  af::TrimSearchPositions(plan, 200, 50);
  ASSERT_EQ(plan.searchPosCount, 155u);
  EXPECT_EQ(plan.searchPositions[0], 202);
  EXPECT_EQ(plan.searchPositions[154], 48);
}

TEST(SearchPositionTrim, BothEndsOnOnePositionLeaveTheList) {
  SearchPlan plan = StartPlan();
  plan.searchPosCount = 2;
  plan.searchPositions[0] = 10;
  plan.searchPositions[1] = 200;
  // 0 and 20 are both closer to 10 than to 200, so both ends fall on index 0. Such a trim is
  // dropped and the list stays as it was.
  af::TrimSearchPositions(plan, 0, 20);
  EXPECT_EQ(List(plan), (std::vector<int>{10, 200}));
}

TEST(NewStatsSearchPositions, StepsOfThirtyTwoEndAt255) {
  SearchPlan plan = StartPlan();
  af::computeNewStatsAFSearchPositions(plan, Row(32, 1.0f), 1.0f, 0, {}, 0);
  const std::vector<int> expected{0, 32, 64, 96, 128, 160, 192, 224, 255};
  EXPECT_EQ(List(plan), expected);
  // Without a restriction or a pending trim, the initial copy and the working list are the same.
  EXPECT_EQ(plan.searchPosInitCount, 9u);
  EXPECT_EQ(std::vector<int>(plan.searchPosInit, plan.searchPosInit + 9), expected);
}

TEST(NewStatsSearchPositions, KneeSlopeAndScaleShapeTheList) {
  // step = 40 / 2 x 2 = 40; L = 0, 40, ..., 240, 255; slope 2 below L = 100 (p = L / 2), above it
  // p = L - 100 + 50; M = 205.
  SearchPlan plan = StartPlan();
  // M is p at L = 255. The whole list is stretched by 255 / M so that it still ends at 255: L =
  // 120 gives p = 70, and 70 x 255 / 205 rounds to 87.
  af::computeNewStatsAFSearchPositions(plan, Row(40, 2.0f, 2.0f, 50), 2.0f, 0, {}, 0);
  EXPECT_EQ(List(plan), (std::vector<int>{0, 25, 50, 87, 137, 187, 236, 255}));
}

TEST(NewStatsSearchPositions, AStepThatCannotProgressGivesBothEnds) {
  // In turn: a step longer than the range, a zero numerator, a zero multiplier, a negative step
  // and a zero scale to divide by. Stepping by zero or less would never reach 255, so the list
  // falls back to the two ends.
  for (const auto& [row, scale] : {std::pair{Row(300, 1.0f), 1.0f}, std::pair{Row(0, 1.0f), 1.0f},
                                   std::pair{Row(32, 0.0f), 1.0f}, std::pair{Row(-32, 1.0f), 1.0f},
                                   std::pair{Row(32, 1.0f), 0.0f}}) {
    SearchPlan plan = StartPlan();
    af::computeNewStatsAFSearchPositions(plan, row, scale, 0, {}, 0);
    EXPECT_EQ(List(plan), (std::vector<int>{0, 255}));
  }
}

TEST(NewStatsSearchPositions, ATinyStepIsCutAt256WithTheEndLast) {
  SearchPlan plan = StartPlan();
  // Steps of 0.25 would need about 1020 entries to cover the range. The list stops at 256, and its
  // last slot goes to 255 so that the far end is still searched.
  af::computeNewStatsAFSearchPositions(plan, Row(1, 0.25f), 1.0f, 0, {}, 0);
  ASSERT_EQ(plan.searchPosCount, 256u);
  EXPECT_EQ(plan.searchPositions[255], 255);
  EXPECT_EQ(plan.searchPosInitCount, 256u);
}

TEST(NewStatsSearchPositions, TrimsToTheLastPhaseDetectionScanOnce) {
  // The scan runs from 100 to 160, which fall on list positions 96 and 160. Two more on each side
  // give 32 to 224. The zeros after the third entry lie outside the count passed in and play no
  // part.
  const uint8_t pdaf[32] = {100, 130, 160};
  SearchPlan plan = StartPlan();
  plan.trimToPdafScanPending = 1;
  af::computeNewStatsAFSearchPositions(plan, Row(32, 1.0f), 1.0f, 0, pdaf, 3);
  EXPECT_EQ(List(plan), (std::vector<int>{32, 64, 96, 128, 160, 192, 224}));
  EXPECT_EQ(plan.trimToPdafScanPending, 0);

  // Restricted lists are not trimmed and keep the request; an empty scan only clears it.
  plan.trimToPdafScanPending = 1;
  plan.rangeRestrictStart = 0.0f;
  plan.rangeRestrictEnd = 0.4f;
  af::computeNewStatsAFSearchPositions(plan, Row(32, 1.0f), 1.0f, 2, pdaf, 3);
  EXPECT_EQ(List(plan), (std::vector<int>{0, 32, 64, 96, 128, 160}));
  EXPECT_EQ(plan.trimToPdafScanPending, 1);
  // The request is still pending from the restricted call, so this call sees it with an empty
  // scan. The restriction end is also still 0.4, but mode 0 does not apply it, and all nine
  // positions return.
  af::computeNewStatsAFSearchPositions(plan, Row(32, 1.0f), 1.0f, 0, pdaf, 0);
  EXPECT_EQ(plan.searchPosCount, 9u);
  EXPECT_EQ(plan.trimToPdafScanPending, 0);
}

// `newStats` stays 0, which selects the legacy settings. Tests of the new statistics start from
// these inputs and switch it on.
af::SearchSetupInputs LegacyInputs() {
  af::SearchSetupInputs in{};
  in.totalGain = 1.0f;
  in.matrixLower = 30.0f;
  in.matrixUpper = 50.0f;
  in.gravityZ = 0.0f;
  return in;
}

TEST(SearchSetup, LegacyScanSettingsForTheEngine) {
  SearchPlan plan = StartPlan();
  plan.scanRangeStart = 13;
  plan.scanStartPos = 300;  // Above the range: clamped to its end first.
  af::FocusBands bands{};
  af::EngineSearchSetup setup{};
  af::setupSearchPositions(plan, bands, LegacyInputs(), true, setup);
  EXPECT_EQ(plan.scanStartPos, 255u);
  // The plan began with this flag set. It is cleared because the clamped start, 255, is not the
  // range start, 13.
  EXPECT_EQ(plan.scanStartsAtRangeStart, 0);
  // p3 = round(21 - 1 / 6) = 21; p4 = round(20 x 0.5 x 1 + 30) = 40.
  EXPECT_EQ(std::vector<int>(setup.matrix, setup.matrix + 5),
            (std::vector<int>{75, 2, 56, 21, 40}));
  EXPECT_EQ(std::vector<int>(setup.earlyOut, setup.earlyOut + 4), (std::vector<int>{1, 0, 2, 56}));
  EXPECT_TRUE(setup.peakPrediction);
  EXPECT_TRUE(setup.setPositions);
  EXPECT_FALSE(setup.tensor);
  EXPECT_FALSE(setup.jitterWeights);
}

TEST(SearchSetup, MatrixDefaultPositionFallsBackOutsideItsRange) {
  struct Case {
    uint32_t frame;
    int expected;
  };
  // 0 and 127 are themselves outside the accepted range, so the configured 60 is used; 90 is
  // inside and is taken as it is.
  for (const Case c : {Case{0, 60}, Case{127, 60}, Case{90, 90}}) {
    SearchPlan plan = StartPlan();
    // The zeroed bands leave all jitter weights at 0, the state that the last check of this loop
    // needs.
    af::FocusBands bands{};
    af::SearchSetupInputs in = LegacyInputs();
    in.newStats = true;
    in.search0 = 1;
    in.row = Row(32, 1.0f);
    in.lensScale = 1.0f;
    in.frameDefaultMatrixPosition = c.frame;
    in.configDefaultMatrixPosition = 60;
    in.apsRunMode = 9;
    af::EngineSearchSetup setup{};
    af::setupSearchPositions(plan, bands, in, false, setup);
    EXPECT_EQ(setup.matrix[4], c.expected) << c.frame;
    EXPECT_EQ(setup.matrix[0], 50) << "switch 0 below level 51";
    EXPECT_EQ(setup.earlyOut[2], 2);
    EXPECT_EQ(setup.tensorApsFlag, 0);
    EXPECT_FALSE(setup.setPositions) << "the engine cannot take positions";
    EXPECT_EQ(bands.jitterWinWeightsA[3], 1.0f) << "all-zero jitter weights become 1";
  }
}

TEST(SearchSetup, AComputedMatrixPositionOf127Becomes42) {
  SearchPlan plan = StartPlan();
  af::FocusBands bands{};
  af::SearchSetupInputs in = LegacyInputs();
  // With equal bounds the interpolation has no width, so the result is 127 whatever its weight,
  // and that value is then replaced by 42.
  in.matrixLower = 127.0f;
  in.matrixUpper = 127.0f;
  af::EngineSearchSetup setup{};
  af::setupSearchPositions(plan, bands, in, true, setup);
  EXPECT_EQ(setup.matrix[4], 42);
}

TEST(SearchSetup, VideoTensorWithoutSharedWindow) {
  SearchPlan plan = StartPlan();
  af::FocusBands bands{};
  af::SearchSetupInputs in = LegacyInputs();
  in.newStats = true;
  in.search1 = 1;
  in.row = Row(32, 1.0f);
  in.lensScale = 1.0f;
  in.focusNowMode = 1;
  in.configTensorThreshold = 7.0f;
  in.levelIndex = 9;
  af::EngineSearchSetup setup{};
  af::setupSearchPositions(plan, bands, in, true, setup);
  EXPECT_TRUE(setup.tensor);
  // The partner's window is not shared yet, so the fixed video threshold replaces the configured
  // 7.
  EXPECT_EQ(setup.tensorThreshold, 20000.0f);
  EXPECT_EQ(setup.matrix[0], 50);
  EXPECT_EQ(setup.tensorVideoFlag, 1);
  EXPECT_EQ(setup.tensorLevel, 9);
  EXPECT_EQ(plan.tensorState, 1u);
  // With the partner's secondary window shared, the video threshold stays the configuration's.
  in.multiCamFocus = 1;
  in.partnerSecWindowPresent = 1;
  // Plan, bands and setup are reused from the first call, so the second must overwrite the 20000
  // left in `setup`.
  af::setupSearchPositions(plan, bands, in, true, setup);
  EXPECT_EQ(setup.tensorShareFlag, 1);
  EXPECT_EQ(setup.tensorThreshold, 7.0f);
}

// Score and level factors are in hundredths: 325 means 3.25 spreads and 85 means 85 % of the mean.
// The metric factors are plain: 3 spreads, or half the mean.
af::FocusBands StartBands(uint32_t windows, bool fullGrid) {
  af::FocusBands bands{};
  bands.hintWindowCount = windows;
  bands.hintFullGrid = fullGrid ? 1 : 0;
  bands.bandScoreRatio = bands.bandScoreHighK = 325;
  bands.bandScoreLowFrac = 85;
  bands.bandLevelRatio = bands.bandLevelHighK = 325.0f;
  bands.bandLevelLowFrac = 85.0f;
  bands.bandMetricALowK = bands.bandMetricAHighK = 3.0;
  bands.bandMetricBCLowK = bands.bandMetricBCHighK = 3.0;
  bands.bandMetricBCLowFrac = 0.5;
  return bands;
}

TEST(FocusBands, ScoreBandFromMeanAndSpread) {
  af::FocusBands bands = StartBands(2, false);
  const uint64_t varied[7] = {1000, 1010, 990, 1000, 1020, 980, 1000};
  // This copies raw bytes, so the array must match the history row in element type and in its
  // seven samples.
  std::memcpy(bands.hintScoreHist[0], varied, sizeof(varied));
  for (auto& sample : bands.hintScoreHist[1]) sample = 1000;
  af::SetAcceptableFocusBands(bands);
  // Variance 1000 / 6 = 166, spread 12, ratio 83: 1000 -/+ 3.25 x 12.
  EXPECT_EQ(bands.hintScoreMean[0], 1000u);
  // Integer arithmetic cuts twice: 1000 / 6 becomes 166, and its root 12.88 becomes 12. The edges
  // are therefore 39 away from the mean, not 42.
  EXPECT_EQ(bands.hintScoreStd[0], 12u);
  EXPECT_EQ(bands.hintScoreLow[0], 961);
  EXPECT_EQ(bands.hintScoreHigh[0], 1039);
  // No spread: ratio 0, so the low edge is 85 % of the mean and the high one the mean.
  EXPECT_EQ(bands.hintScoreLow[1], 850);
  EXPECT_EQ(bands.hintScoreHigh[1], 1000);
}

TEST(FocusBands, EqualLevelsHaveAnInfiniteRatio) {
  af::FocusBands bands = StartBands(1, false);
  for (auto& level : bands.hintLevelHist[0]) level = 50.0f;
  af::SetAcceptableFocusBands(bands);
  // Levels are floating point, so mean over zero spread is infinite rather than 0. The low edge
  // then stays at the mean instead of dropping to 85 % as it does for scores.
  EXPECT_EQ(bands.hintLevelLow[0], 50.0f);
  EXPECT_EQ(bands.hintLevelHigh[0], 50.0f);
}

TEST(FocusBands, WeightsFollowTheLayout) {
  af::FocusBands centre = StartBands(15, false);
  af::SetAcceptableFocusBands(centre);
  // Read as three rows of five windows: the weight is highest in the middle, falls off to the
  // sides and is the same left and right.
  const uint64_t expected[15] = {2, 8, 16, 8, 2, 4, 16, 16, 16, 4, 2, 8, 16, 8, 2};
  for (size_t w = 0; w < 15; ++w) {
    EXPECT_EQ(centre.hintWinWeight[w], expected[w]);
    EXPECT_EQ(centre.jitterWinWeightsA[w], static_cast<float>(expected[w]));
  }
  af::FocusBands grid = StartBands(16, true);
  af::SetAcceptableFocusBands(grid);
  // A full grid has no preferred centre, so all its windows count the same.
  for (uint64_t weight : grid.hintWinWeight) EXPECT_EQ(weight, 1u);
  // With no windows the weights keep the zeros from StartBands.
  af::FocusBands none = StartBands(0, false);
  af::SetAcceptableFocusBands(none);
  EXPECT_EQ(none.hintWinWeight[0], 0u);
}

TEST(FocusBands, BlurMeasurementBands) {
  af::FocusBands bands = StartBands(1, false);
  const double a[7] = {1, 2, 3, 4, 5, 6, 7};   // mean 4, spread sqrt(28 / 6)
  const double b[7] = {0, 0, 0, 0, 0, 0, 70};  // mean 10, spread sqrt(4200 / 6)
  const double c[7] = {9, 9, 9, 9, 9, 9, 9};
  std::memcpy(bands.hintMetricAHist[0], a, sizeof(a));
  std::memcpy(bands.hintMetricBHist[0], b, sizeof(b));
  std::memcpy(bands.hintMetricCHist[0], c, sizeof(c));
  af::SetAcceptableFocusBandsV3(bands);
  // The spread is rounded to float before it is used, and the check must do the same:
  // EXPECT_DOUBLE_EQ allows only a few units in the last place.
  const double spreadA = static_cast<float>(std::sqrt(28.0 / 6.0));
  // This edge is about -2.48 and stays negative; the fall-back to a part of the mean seen for B is
  // not applied to A.
  EXPECT_DOUBLE_EQ(bands.hintMetricALow[0], 4.0 - 3.0 * spreadA);
  EXPECT_DOUBLE_EQ(bands.hintMetricAHigh[0], 4.0 + 3.0 * spreadA);
  // B's low edge would be negative: it becomes half the mean.
  EXPECT_DOUBLE_EQ(bands.hintMetricBLow[0], 5.0);
  // With no spread both edges are the mean itself, since 9 - 3 x 0 is positive and needs no
  // fall-back.
  EXPECT_DOUBLE_EQ(bands.hintMetricCLow[0], 9.0);
  EXPECT_DOUBLE_EQ(bands.hintMetricCHigh[0], 9.0);
}

}  // namespace
