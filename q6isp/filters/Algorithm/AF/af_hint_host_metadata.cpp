// Copies of the focus-hint block into the host's two focus debug sections.
#include "q6isp/filters/Algorithm/AF/af_hint_host_metadata.h"

#include <cstddef>

#include "q6isp/filters/Algorithm/AF/af_focus_state.h"
#include "q6isp/wire/host_metadata_af.h"

namespace af {

namespace {

namespace wire = q6isp::wire;

// The length comes from the destination alone. The source arrives as a pointer, so its size is
// never checked and it must hold at least N elements; this is what lets a long log fill a shorter
// host array. Elements are assigned one by one, so the two types may differ as long as they
// convert implicitly.
template <typename To, typename From, size_t N>
void CopyArray(To (&to)[N], const From* from) {
  for (size_t i = 0; i < N; ++i) to[i] = from[i];
}
// Both dimensions are deduced from both arguments, so unlike with CopyArray, a table whose shape
// differs between the state and the section does not compile. A change to kWindows or
// kHistoryFrames must keep the host record in step.
template <typename To, typename From, size_t N, size_t M>
void CopyTable(To (&to)[N][M], const From (&from)[N][M]) {
  for (size_t i = 0; i < N; ++i) CopyArray(to[i], from[i]);
}

// Reads the bands and the watch together, because the values that belong to one topic are split
// between them: the score limits sit in the bands, while bandsValid and the run counters sit in
// the watch.
void MotionAndBands(wire::sCIspMetaDataSharedCBAFDebug& d, const sCAFCameraFocusState& r) {
  const FocusBands& b = r.hint.bands;
  const HintWatch& w = r.hint.watch;
  d.hintWindowCount = b.hintWindowCount;
  d.hintFullGrid = b.hintFullGrid;
  CopyArray(d.gravity, w.gravity);
  CopyArray(d.prevGravity, w.prevGravity);
  // The ring goes out in storage order, not sorted by age, so its index has to travel with it for
  // a reader to find the sequence. The same holds for orientationHist below.
  CopyArray(d.gravityDeltaRing, w.gravityDeltaRing);
  d.gravityRingIndex = w.gravityRingIndex;
  CopyArray(d.orientationHist, w.orientationHist);
  d.orientationHistIndex = w.orientationHistIndex;
  d.orientationClass = w.orientationClass;
  d.motionFactor = w.motionFactor;
  // Only the first 16 of the 256 logged vectors reach the host.
  CopyArray(d.gravityLogX, w.gravityLogX);
  CopyArray(d.gravityLogY, w.gravityLogY);
  CopyArray(d.gravityLogZ, w.gravityLogZ);
  d.maxScanAngle = w.maxScanAngle;
  d.maxScanAngleLimit = w.maxScanAngleLimit;
  // The count is not clamped to the vectors copied above. With 100 vectors logged, the host gets
  // the count 100 but only vectors 0 to 15.
  d.gravityLogCount = w.gravityLogCount;
  d.bandScoreRatio = b.bandScoreRatio;
  d.bandScoreHighK = b.bandScoreHighK;
  CopyArray(d.hintScoreLow, b.hintScoreLow);
  CopyArray(d.hintScoreHigh, b.hintScoreHigh);
  CopyArray(d.hintWinWeight, b.hintWinWeight);
  d.bandsValid = w.bandsValid;
  d.stableCount = w.stableCount;
  d.settleCount = w.settleCount;
  // Nothing in the focus state feeds this field; writing 0 on every call keeps a reused section
  // from showing an old value.
  d.zero836 = 0;
  d.outOfBandRun = w.outOfBandRun;
  d.motionMin20 = w.motionMin20;
  d.motionMax3 = w.motionMax3;
  d.stableFramesRequired = w.stableFramesRequired;
  d.totalGain = w.totalGain;
  d.outOfBandFramesRequired = w.outOfBandFramesRequired;
  d.voteFraction = w.voteFraction;
  d.voteTotal = w.voteTotal;
  d.voteOutSteady = w.voteOutSteady;
}

// Besides the search plan this takes the channel's own retry, partner and pre-flash fields, which
// live outside the hint block. The list as first generated, searchPosInit, is not copied.
void Plan(wire::sCIspMetaDataSharedCBAFDebug& d, const sCAFCameraFocusState& r) {
  const SearchPlan& p = r.hint.plan;
  d.searchPosCount = p.searchPosCount;
  d.lensPosMin = p.lensPosMin;
  d.lensPosMax = p.lensPosMax;
  d.scanRangeStart = p.scanRangeStart;
  d.scanRangeEnd = p.scanRangeEnd;
  d.scanStartPos = p.scanStartPos;
  d.scanRangeDefaultStart = p.scanRangeDefaultStart;
  d.scanStartsAtRangeStart = p.scanStartsAtRangeStart;
  CopyArray(d.matrixModeParams, p.matrixModeParams);
  // The copy fills the whole host array whatever searchPosCount says, so entries at or beyond that
  // count are not part of the plan and a reader must stop there.
  CopyArray(d.searchPositions, p.searchPositions);
  d.linearSpacing = p.linearSpacing;
  d.spacingKnee = p.spacingKnee;
  d.spacingSlopeLow = p.spacingSlopeLow;
  d.spacingSlopeHigh = p.spacingSlopeHigh;
  d.hintRaised = r.hint.watch.hintRaised;
  d.preFlashFocusFlag = r.preFlashFocusFlag;
  d.partnerRequest = r.partnerRequest;
  d.partnerPending = r.partnerPending;
  // The numbering is shifted by one on purpose of the mapping: reservedHint0 goes to
  // hintReserved1, and so on up to reservedHint5 in hintReserved6. Pairing equal numbers would
  // misplace the values.
  d.hintReserved1 = r.reservedHint0;
  d.hintReserved2 = r.reservedHint1;
  d.hintReserved3 = r.reservedHint2;
  d.hintReserved4 = r.reservedHint3;
  d.hintReserved5 = r.reservedHint4;
  d.hintReserved6 = r.reservedHint5;
  d.hintRetry = r.hintRetry;
  d.hintDefocusSum = r.hintDefocusSum;
  d.hintRetryCount = r.hintRetryCount;
  d.hintRetryLimit = r.hintRetryLimit;
}

void Histories(wire::sCIspMetaDataSharedCBAFDebug& d, const sCAFCameraFocusState& r) {
  const FocusBands& b = r.hint.bands;
  const HintWatch& w = r.hint.watch;
  d.bandScoreLowFrac = b.bandScoreLowFrac;
  d.bandLevelRatio = b.bandLevelRatio;
  d.bandLevelHighK = b.bandLevelHighK;
  d.bandLevelLowFrac = b.bandLevelLowFrac;
  // Element 0 of each row is the newest frame, so the histories need no index beside them, unlike
  // the gravity ring.
  CopyTable(d.hintScoreHist, b.hintScoreHist);
  CopyArray(d.hintCurScoreMean, w.hintCurScoreMean);
  CopyArray(d.hintRefScoreMean, w.hintRefScoreMean);
  d.scoreSteadyPct = w.scoreSteadyPct;
  CopyTable(d.hintLevelHist, b.hintLevelHist);
  CopyArray(d.hintCurLevelMean, w.hintCurLevelMean);
  CopyArray(d.hintRefLevelMean, w.hintRefLevelMean);
  d.levelSteadyPct = w.levelSteadyPct;
  CopyArray(d.hintScoreMean, b.hintScoreMean);
  CopyArray(d.hintScoreStd, b.hintScoreStd);
  CopyArray(d.hintLevelMean, b.hintLevelMean);
  CopyArray(d.hintLevelStd, b.hintLevelStd);
  CopyArray(d.hintLevelLow, b.hintLevelLow);
  CopyArray(d.hintLevelHigh, b.hintLevelHigh);
}

void Times(wire::sCIspMetaDataSharedCBAFDebug& d, const sCAFCameraFocusState& r) {
  const HintWatch& w = r.hint.watch;
  const SearchPlan& p = r.hint.plan;
  d.settleFrames = w.settleFrames;
  d.scoreSteadyRun = w.scoreSteadyRun;
  d.levelSteadyRun = w.levelSteadyRun;
  d.levelIndex = w.levelIndex;
  d.voteScoreSteady = w.voteScoreSteady;
  d.voteLevelSteady = w.voteLevelSteady;
  d.tensorThreshold = p.tensorThreshold;
  d.tensorState = p.tensorState;
  d.trimToPdafScanPending = p.trimToPdafScanPending;
  d.motionThreshold = w.motionThreshold;
  d.preFlashPositionsSet = r.preFlashPositionsSet;
  d.rangeRestrictEnd = p.rangeRestrictEnd;
  d.rangeRestrictStart = p.rangeRestrictStart;
  d.rangeRestricted = p.rangeRestricted;
  d.afScanStart = w.afScanStart;
  d.afScanEnd = w.afScanEnd;
  // Copied as stored, in microseconds, rather than computed here from the start and end above.
  d.afScanDuration = w.afScanDuration;
  d.focusNowWaitStart = w.focusNowWaitStart;
  d.focusNowWaitNow = w.focusNowWaitNow;
  d.focusNowWaitElapsed = w.focusNowWaitElapsed;
  // The skip and search-start times belong to the channel state itself, so clearing only the hint
  // block would leave them standing.
  d.hintSkipTime = r.hintSkipTime;
  d.hintSkipElapsed = r.hintSkipElapsed;
  d.gravityLogCountAtBands = w.gravityLogCountAtBands;
  d.hintFrameRate = w.hintFrameRate;
  d.hintTime = w.hintTime;
  d.searchStartTime = r.searchStartTime;
  d.searchStartElapsed = r.searchStartElapsed;
  d.pdafDefocusValidCopy = r.pdafDefocusValidCopy;
  d.secSizePct = w.secSizePct;
  d.secBandWiden = w.secBandWiden;
  d.secFrameMult = w.secFrameMult;
  d.secSizeSimilar = w.secSizeSimilar;
}

// Metrics B and C share one set of band thresholds, while A has its own; the histories, means and
// limits are separate for all three.
void Blur(wire::sCIspMetaDataSharedBlurAFDebug& d, const sCAFCameraFocusState& r,
          uint8_t blurMActive) {
  const FocusBands& b = r.hint.bands;
  const HintWatch& w = r.hint.watch;
  d.one = 1;
  // Only reported. It gates nothing here, since the caller has already decided on blurMEnable
  // whether to fill the section.
  d.blurMActive = blurMActive;
  d.bandMetricALowK = b.bandMetricALowK;
  d.bandMetricAHighK = b.bandMetricAHighK;
  d.bandMetricBCLowK = b.bandMetricBCLowK;
  d.bandMetricBCHighK = b.bandMetricBCHighK;
  d.bandMetricBCLowFrac = b.bandMetricBCLowFrac;
  CopyTable(d.hintMetricAHist, b.hintMetricAHist);
  CopyArray(d.hintCurMetricAMean, w.hintCurMetricAMean);
  CopyArray(d.hintRefMetricAMean, w.hintRefMetricAMean);
  CopyTable(d.hintMetricBHist, b.hintMetricBHist);
  CopyArray(d.hintCurMetricBMean, w.hintCurMetricBMean);
  CopyArray(d.hintRefMetricBMean, w.hintRefMetricBMean);
  CopyTable(d.hintMetricCHist, b.hintMetricCHist);
  CopyArray(d.hintCurMetricCMean, w.hintCurMetricCMean);
  CopyArray(d.hintRefMetricCMean, w.hintRefMetricCMean);
  CopyArray(d.hintMetricAMean, b.hintMetricAMean);
  CopyArray(d.hintMetricAStd, b.hintMetricAStd);
  CopyArray(d.hintMetricBMean, b.hintMetricBMean);
  CopyArray(d.hintMetricBStd, b.hintMetricBStd);
  CopyArray(d.hintMetricCMean, b.hintMetricCMean);
  CopyArray(d.hintMetricCStd, b.hintMetricCStd);
  CopyArray(d.hintMetricALow, b.hintMetricALow);
  CopyArray(d.hintMetricAHigh, b.hintMetricAHigh);
  CopyArray(d.hintMetricBLow, b.hintMetricBLow);
  CopyArray(d.hintMetricBHigh, b.hintMetricBHigh);
  CopyArray(d.hintMetricCLow, b.hintMetricCLow);
  CopyArray(d.hintMetricCHigh, b.hintMetricCHigh);
  // The state names the metrics A, B and C, the host indexes them 0, 1 and 2. The three arrays
  // here must keep the same order, or a run would be read against another metric's votes.
  d.metricSteadyRun[0] = w.metricASteadyRun;
  d.metricSteadyRun[1] = w.metricBSteadyRun;
  d.metricSteadyRun[2] = w.metricCSteadyRun;
  d.voteMetricOut[0] = w.voteMetricAOut;
  d.voteMetricOut[1] = w.voteMetricBOut;
  d.voteMetricOut[2] = w.voteMetricCOut;
  d.voteMetricSteady[0] = w.voteMetricASteady;
  d.voteMetricSteady[1] = w.voteMetricBSteady;
  d.voteMetricSteady[2] = w.voteMetricCSteady;
  d.hintMotionFlag = w.hintMotionFlag;
}

}  // namespace

void UpdateFocusHintHostMetaData(const wire::sCIspMetaDataSharedAF* afSection,
                                 wire::sCIspMetaDataSharedCBAFDebug* cbafDebug,
                                 wire::sCIspMetaDataSharedBlurAFDebug* blurDebug,
                                 const sCAFCameraFocusState& r, bool blurMEnable,
                                 uint8_t blurMActive) {
  // The focus section serves only as a presence test: it is neither read nor written, yet without
  // it both debug sections stay as they were.
  if (afSection == nullptr) return;
  if (cbafDebug != nullptr) {
    // The four helpers write separate fields and read nothing back from the section, so their
    // order does not matter, but leaving one out leaves its fields stale.
    MotionAndBands(*cbafDebug, r);
    Plan(*cbafDebug, r);
    Histories(*cbafDebug, r);
    Times(*cbafDebug, r);
  }
  // Independent of the other debug section. While the metric is disabled the section is not
  // cleared, so it keeps whatever it held before.
  if (blurDebug != nullptr && blurMEnable) Blur(*blurDebug, r, blurMActive);
}

}  // namespace af
