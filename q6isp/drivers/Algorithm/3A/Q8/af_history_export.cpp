// The focus engine's history exports: the scan history that the host asks for, the first steps
// of it in every frame's focus section, the working-state dumps of the two debug sections, the
// gravity angle of a scan and its times, and the engine's description.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/drivers/FE/FE_3A_Stats_Q8.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_af.h"

using q6isp::wire::kAFDumpSteps;

namespace {

/// Window w's column in a history of `active` interleaved windows, or -1 when w was not active.
int ActiveColumn(const uint8_t* windowActive, uint32_t w) {
  if (windowActive[w] == 0) return -1;
  // The histories keep active windows only, packed in window order, so a window's column is the
  // number of active windows before it: with flags {1, 0, 1}, window 2 has column 1. Only entries
  // equal to 1 are counted, so the flags have to be 0 or 1 for the columns to match.
  return static_cast<int>(std::count(windowActive, windowActive + w, uint8_t{1}));
}

}  // namespace

// Unpacks the interleaved score history into one record per statistics window. `positions` needs
// room for up to 256 entries. An inactive window, and every window when nothing is recorded, gets
// just its valid flag; its scores stay as the caller passed them.
void CAFAFE::ScanHistoryGet(uint32_t* count, uint16_t* positions,
                            q6isp::wire::sCIspAFScoreHistory* history) const {
  // The cap bounds both the position copy and the score loop to 256 steps, whatever historyCount
  // has reached.
  const uint32_t n = std::min<uint32_t>(historyCount, kAFScanSteps);
  *count = n;
  std::copy(positionHistory, positionHistory + n, positions);
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    auto& record = history->window[w];
    record.valid = windowActive[w];
    if (n == 0) continue;
    const int column = ActiveColumn(windowActive, w);
    if (column < 0) continue;
    for (uint32_t step = 0; step < n; ++step) {
      // A step is a row of numActiveWindows scores: with 3 active windows, step 2 of column 1 is
      // element 7.
      record.score[step] = windowScoreHistory[step * numActiveWindows + column];
    }
  }
}

// Fills fixed-size fields and writes every slot of them: unlike in ScanHistoryGet, the scores of
// missing steps and inactive windows become 0 instead of keeping their old content.
void CAFAFE::GetScanHistoryMetaData(sCIspMetaDataSharedAF* host) const {
  if (host == nullptr) return;
  const uint32_t n = std::min<uint32_t>(historyCount, kAFDumpSteps);
  // The full count goes out, not the capped n, so it can exceed the number of steps that follow.
  host->historyCount = historyCount;
  for (uint32_t step = 0; step < kAFDumpSteps; ++step) {
    // Positions are copied for every slot, recorded or not; a reader needs historyCount to tell
    // which of them belong to the scan.
    host->historyPosition[step] = positionHistory[step];
    host->weightedScoreHistory[step] = step < n ? weightedScoreHistory[step] : 0;
  }
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    const int column = ActiveColumn(windowActive, w);
    for (uint32_t step = 0; step < kAFDumpSteps; ++step) {
      const bool recorded = column >= 0 && step < n;
      host->historyScore[w][step] =
          recorded ? windowScoreHistory[step * numActiveWindows + column] : 0;
    }
  }
  // The peak-tracking round: its probes, their count, turns, first positions and votes.
  for (size_t i = 0; i < std::size(probePositions); ++i) {
    // Narrowed to one byte, so a position keeps its value only within 0 to 255.
    host->peakTrackingProbe[i] = static_cast<uint8_t>(probePositions[i]);
  }
  host->peakTrackingProbeCount = jitterCount;
  host->peakTrackingTurns = turnCount;
  for (uint32_t i = 0; i < kAFDumpSteps; ++i) {
    host->peakTrackingHistory[i] = static_cast<uint8_t>(ptHistoryPosition[i]);
  }
  std::memcpy(host->peakTrackingVote, probeVote, sizeof probeVote);
}

void CAFAFE::GetNewStatsScanHistoryMetaData(sCIspMetaDataSharedAF*,
                                            sCIspMetaDataSharedCBAFDebug* cbafDebug,
                                            sCIspMetaDataSharedBlurAFDebug* blurDebug,
                                            const sAFMetaData*, bool, bool, bool, bool,
                                            bool) const {
  // This test covers both sections: without cbafDebug, or with no history buffers requested, the
  // blur section is not written even if its pointer is given.
  if (cbafDebug == nullptr || historyBuffersRequested == 0) return;
  DumpEngineState(*cbafDebug);
  if (blurDebug != nullptr) DumpBlurState(*blurDebug);
}

// Copies members into the dump record and changes none of them. Where members are first gathered
// in a local array, the order of its initialisers is the layout of the dumped array, so reordering
// such a list changes what a reader finds in each slot.
void CAFAFE::DumpEngineState(sCIspMetaDataSharedCBAFDebug& debug) const {
  auto& d = debug.engineState;
  d.scanStartTime = scanStartTime;
  d.scanEndTime = scanEndTime;
  d.scanDurationUs = scanDurationUs;
  d.requestByte = singleFocusRequest;
  d.matrixDefaultPositionUsed = matrixDefaultPositionUsed;
  d.matrixDefaultPosition = matrixDefaultPosition;
  for (size_t i = 0; i < kAFWindows; ++i) d.matrixWindowIdList[i] = matrixWindowIdList[i];
  d.maxScanAngle = maxScanAngle;
  for (size_t axis = 0; axis < 3; ++axis) {
    for (size_t i = 0; i < kAFPeakTrackingHistory; ++i)
      d.gravity[axis][i] = gravityHistory[axis][i];
  }
  for (size_t b = 0; b < kAFFilterBanks; ++b) {
    d.filterWeightedScore[b] = filterWeightedScore[b];
    d.filterReferenceScore[b] = filterReferenceScore[b];
  }

  const MatrixFocusParameters& p = matrixParameters;
  auto& q = d.parameters;
  q.weightPercentile = p.weightPercentile;
  q.minFallCount = p.minFallCount;
  q.fallRatio = p.fallRatio;
  q.minContrast = p.minContrast;
  q.defaultLensPosition = p.defaultLensPosition;
  q.minTensorQuality = p.minTensorQuality;
  q.altFloorEnable = p.altFloorEnable;
  q.altQualityFloor = p.altQualityFloor;
  q.bestPosSelectMode = p.bestPosSelectMode;
  q.altFloorLimit = p.altFloorLimit;
  q.bankSubsetOnly = p.bankSubsetOnly;
  q.scanStartLimit = p.scanStartLimit;
  q.tensorTableCount = p.tensorTableCount;
  std::copy(std::begin(p.tensorTable), std::end(p.tensorTable), q.tensorTable);
  for (size_t i = 0; i < std::size(p.tensorTableSlope); ++i) {
    q.tensorTableSlope[i] = p.tensorTableSlope[i];
  }
  q.qualityPercentile = p.qualityPercentile;
  q.altStepEnable = p.altStepEnable;
  q.blurScanFlag = p.blurScanFlag;
  q.blurMOverride = p.blurMOverride;

  auto& j = d.jitter;
  const uint8_t flags[] = {jitterDone,    startAtNearEnd,     startAtFarEnd,
                           keepDirection, continueFromJitter, jitterContinued};
  std::copy(std::begin(flags), std::end(flags), j.flags);
  j.jitterPhase = jitterPhase;
  j.jitterLensPosition = jitterLensPosition;
  j.jitterStep = jitterStep;
  j.jitterSteps = jitterSteps;
  j.jitterDirection = jitterDirection;
  j.presetPosition = presetPosition;
  j.jitterStartPosition = jitterStartPosition;
  j.jitterPositions[0] = jitterPositions[0];
  j.jitterPositions[1] = jitterPositions[1];
  for (size_t w = 0; w < kAFWindows; ++w) {
    j.jitterSlope[w] = jitterSlope[w];
    j.jitterSecondSlope[w] = jitterSecondSlope[w];
    j.jitterWindowWeight[w] = jitterWindowWeight[w];
    j.jitterSecondWindowWeight[w] = jitterSecondWindowWeight[w];
  }
  for (size_t i = 0; i < 4; ++i) j.votes[i] = jitterVotes[i];

  auto& s = d.step;
  for (size_t i = 0; i < 4; ++i) s.stepSizes[i] = stepSizes[i];
  s.scanDirection = scanDirection;
  s.currentStepSize = currentStepSize;
  s.stepRaiseCount = stepRaiseCount;
  s.stepFalling = stepFalling;
  s.peakBracketed = peakBracketed;
  s.stepRaiseLimit = stepRaiseLimit;
  s.stepPair[0] = stepPair[0];
  s.stepPair[1] = stepPair[1];
  const uint64_t bank3[] = {bank3Score, prevBank3Score, bank3Difference, maxBank3Score};
  for (size_t i = 0; i < 4; ++i) s.bank3Score[i] = bank3[i];
  for (size_t i = 0; i < 3; ++i) {
    s.bank2Window[i] = bank2Window[i];
    s.bank3Window[i] = bank3Window[i];
    s.positionWindow[i] = positionWindow[i];
  }
  s.newestStepDelta = newestStepDelta;
  s.olderStepDelta = olderStepDelta;
  // Slots 0 and 1 take the slopes, 2 and 3 the previous slopes, 4 and 5 the curvatures, 6 and 7
  // the previous curvatures.
  const double shape[] = {bankSlope[0],         bankSlope[1],        prevBankSlope[0],
                          prevBankSlope[1],     bankCurvature[0],    bankCurvature[1],
                          prevBankCurvature[0], prevBankCurvature[1]};
  for (size_t i = 0; i < 8; ++i) s.shape[i] = shape[i];
  s.curvatureOrSlopeDrop = curvatureOrSlopeDrop;
  s.peakPassed = peakPassed;

  d.historyCount = historyCount;
  for (size_t i = 0; i < kAFDumpSteps; ++i) d.historyPosition[i] = positionHistory[i];

  // The first steps of the window histories, by statistics window.
  const uint32_t n = std::min<uint32_t>(historyCount, kAFDumpSteps);
  auto& h = debug.engineHistory;
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    // A column of -1 marks an inactive window, whose slots are then all written as 0, so that the
    // dump is indexed by statistics window and not by packed column.
    const int column = ActiveColumn(windowActive, w);
    for (uint32_t step = 0; step < kAFDumpSteps; ++step) {
      const bool recorded = column >= 0 && step < n;
      // The index is computed for recorded steps only: with column -1 it would point into the
      // preceding step's row or, at step 0, wrap to a huge unsigned value. The 0 used otherwise is
      // never read, because both loops below test `recorded` again.
      const size_t entry = recorded ? step * numActiveWindows + column : 0;
      for (size_t b = 0; b < kAFFilterBanks; ++b) {
        h.filterWindowScore[b][w][step] = recorded ? filterWindowScoreHistory[b][entry] : 0;
      }
      for (size_t a = 0; a < 4; ++a) {
        h.windowAux[a][w][step] = recorded ? windowAuxHistory[a][entry] : 0;
      }
    }
  }
}

// The blur counterpart of DumpEngineState. Its histories have a fixed number of values per step
// and are not packed by active window, so the step count alone decides whether a slot is recorded.
void CAFAFE::DumpBlurState(sCIspMetaDataSharedBlurAFDebug& debug) const {
  auto& s = debug.engineStep;
  s.blurStepSize = blurStepSize;
  s.stepRaiseCount = blurStepRaiseCount;
  s.stepFalling = blurStepFalling;
  s.peakBracketed = blurPeakBracketed;
  s.curvatureOrSlopeDrop = blurCurvatureOrSlopeDrop;
  s.peakPassed = blurPeakPassed;
  // The index c runs over the three curves, and shape groups them by quantity: slopes from 0,
  // previous slopes from 3, curvatures from 6, previous curvatures from 9. Curve 1 therefore fills
  // slots 1, 4, 7 and 10.
  for (size_t c = 0; c < 3; ++c) {
    for (size_t i = 0; i < 3; ++i) s.window[c][i] = blurWindow[c][i];
    s.positionWindow[c] = blurPositionWindow[c];
    s.shape[c] = blurSlope[c];
    s.shape[3 + c] = prevBlurSlope[c];
    s.shape[6 + c] = blurCurvature[c];
    s.shape[9 + c] = prevBlurCurvature[c];
  }
  s.lineSlope = blurLineSlope;
  s.lineIntercept = blurLineIntercept;
  s.zeroCrossing = blurZeroCrossing;
  s.pair[0] = blurPair[0];
  s.pair[1] = blurPair[1];
  s.largestV0 = maxBlurV0;
  for (size_t i = 0; i < 4; ++i) s.previous[i] = prevBlurValues[i];

  const uint32_t n = std::min<uint32_t>(historyCount, kAFDumpSteps);
  for (size_t v = 0; v < kAFBlurValues; ++v) {
    for (uint32_t step = 0; step < kAFDumpSteps; ++step) {
      const bool recorded = step < n;
      for (size_t o = 0; o < kAFBlurObjects; ++o) {
        // Four objects per step: object 3 of step 2 is element 11.
        debug.engineObjectHistory[v][step][o] =
            recorded ? blurScoreBuffers[v][step * kAFBlurObjects + o] : 0.0;
      }
      for (size_t t = 0; t < kAFTileValuesPerStep; ++t) {
        // Sixty-four tile values per step: tile value 5 of step 2 is element 133.
        debug.engineTileHistory[v][step][t] =
            recorded ? blurMTileHistory[v][step * kAFTileValuesPerStep + t] : 0.0;
      }
    }
  }
}

void CAFAFE::GetAfMaxScanAngle(float* angle) const { *angle = maxScanAngle; }

// Returns the largest angle, in radians, between any two of the n vectors. The cosine falls as the
// angle grows, so the search keeps the smallest cosine over all pairs and calls acos once at the
// end. Starting from 1 gives an angle of 0 when fewer than two vectors are usable.
float CAFAFE::GetMaxGravityAngle(const float* x, const float* y, const float* z, uint32_t n) {
  float smallest = 1.0f;
  for (uint32_t i = 0; i < n; ++i) {
    const float li = std::sqrt(x[i] * x[i] + y[i] * y[i] + z[i] * z[i]);
    // A zero vector has no direction and would make the division below 0 by 0. Written as a
    // negated comparison, the test also skips a NaN length.
    if (!(li > 0.0f)) continue;
    for (uint32_t j = i + 1; j < n; ++j) {
      const float lj = std::sqrt(x[j] * x[j] + y[j] * y[j] + z[j] * z[j]);
      if (!(lj > 0.0f)) continue;
      const float cosine = (x[i] * x[j] + y[i] * y[j] + z[i] * z[j]) / (li * lj);
      // For example, (0, 0, 1) and (0, 1, 0) give a cosine of 0 and so an angle of about 1.57.
      // Since the running value starts at 1 and only falls, acos needs no upper clamp.
      smallest = std::min(smallest, cosine);
    }
  }
  // Rounding can put the cosine of two parallel vectors a little past -1.
  return std::acos(std::max(smallest, -1.0f));
}

void CAFAFE::GetAFScanTimes(uint64_t* start, uint64_t* end, uint32_t* durationUs) {
  // Only the low 32 bits of the clock difference are converted. The result is also kept in the
  // member, which DumpEngineState exports, and that is why this getter is not const.
  scanDurationUs = ClockToMicroSecondConvert(static_cast<uint32_t>(scanEndTime - scanStartTime));
  *start = scanStartTime;
  *end = scanEndTime;
  *durationUs = scanDurationUs;
}

// Prints the base object's information first, then the focus state, and returns the sum of what
// the print calls return.
int CAFAFE::Info() const {
  int written = CObject::Info();
  // The window size is left out while no statistics are attached, as reading it would dereference
  // a null pointer.
  if (stats != nullptr) {
    written += InfoPrint("  windowSize=%d\n", static_cast<int>(stats->afWindowSize[0].get()));
  }
  written += InfoPrint("  numScanPositions=%d, bestScanPos=%d, curScanPositionIndex=%d.\n",
                       numScanPositions, bestScanPos, curScanPositionIndex);
  // The casts make both arguments match %lld whatever integer type the members have.
  written +=
      InfoPrint("  peakMeasurement = %lld, preMeasurement=%lld\n",
                static_cast<long long>(peakMeasurement), static_cast<long long>(preMeasurement));
  // The second pair of brackets holds the score itself, not an index.
  for (int i = 0; i < numScanPositions; ++i) {
    written +=
        InfoPrint("  scanPos[%d]=%d, score[%d]\n", i, scanPos[i], static_cast<int>(score[i]));
  }
  written += InfoPrint("  Focus States: oneShot %2d peakTracking %2d pdaf %2d manual %2d\n",
                       oneShotState, peakTrackingState, pdafState, manualState);
  written += InfoPrint("  peakTrackingType %2d\n", peakTrackingType);
  return written;
}
