// Peak tracking: continuous focus that probes a few positions around the lens, climbs where the
// score rises, notices when the peak is passed, decides a final position from the history of
// visited positions and walks the lens there with a speed limit. One state a frame:
//   Start/Reverse/Reprobe -> Probe -> Move | Reverse | Reprobe | ReturnToReference
//   Move/Restart -> Evaluate -> Evaluate | Restart | FinalApproach -> Settled -> Finish -> Idle
// The history holds at most 65 visited positions; its window, bank, tile and blur-metric values
// lie in the engine's step histories at the entry's index.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_math.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_statistics.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "q6isp/wire/blur_metric.h"
#include "q6isp/wire/host_metadata_af.h"

namespace {

// Runs peak tracking as one small step per call: `ProcessSinglePeakTrackingAF` loads the frame's
// scores into the `pt` fields, runs the handler for `peakTrackingState`, then saves the scores as
// the previous ones. Handlers pass work on through engine members: `bestScanPos` is the lens
// position, and `scanDirectionHint` times `ptCurrentStep` is the next move. Scores kept by
// `RecordProbe` seed the history in `ClimbingStep`, `EvaluateStep` extends it, and `FinalDecision`
// turns it into `finalTarget`. `turnCount` and `probeRounds` bound the search; when they run out,
// the lens goes back to the reference position.
constexpr uint32_t kMaxProbes = 64;
constexpr uint32_t kSpeedCap = 10;  ///< The speed-table entry that caps every step.
/// The engine's own speeds, used until the host gives a table: (13, 25) ten times, then (18, 25).
constexpr uint32_t kBuiltInSpeed[11][2] = {{13, 25}, {13, 25}, {13, 25}, {13, 25},
                                           {13, 25}, {13, 25}, {13, 25}, {13, 25},
                                           {13, 25}, {13, 25}, {18, 25}};

// Position 0 counts as undecided, so callers fall back to another method or to the lens position.
constexpr bool Decided(int32_t position) { return position >= 1 && position <= 255; }

// Percentage change, with the fraction dropped: 1069 against 1000 gives 6, so a test for more than
// 6 fails. The larger value is put first because the operands are unsigned.
uint32_t Change(uint64_t a, uint64_t b, uint64_t divisor) {
  const uint64_t difference = a > b ? a - b : b - a;
  return static_cast<uint32_t>(base::DivideOrZero(difference * 100, divisor));
}

}  // namespace

// `index` must not exceed 10, the last built-in entry; `SetUpProbes` checks this before calling.
CAFAFE::PeakTrackingSpeed CAFAFE::SpeedEntry(uint32_t index) const {
  if (peakTrackingSpeedTable == nullptr) return {kBuiltInSpeed[index][0], kBuiltInSpeed[index][1]};
  const auto& entry = peakTrackingSpeedTable->entry[index];
  return {entry.initial, entry.tracking};
}

void CAFAFE::ProcessPeakTrackingAF(bool slowDown, uint16_t slowDownValue, bool filterBank,
                                   bool adaptive, bool faceTiles, bool blurMetric,
                                   const sMetaData* frame, uint16_t startPosition,
                                   uint32_t direction, uint32_t speed, bool useDesignatedScore,
                                   bool returnRequest) {
  ProcessSinglePeakTrackingAF(slowDown, slowDownValue, filterBank, adaptive, faceTiles, blurMetric,
                              frame, startPosition, direction, speed, useDesignatedScore,
                              returnRequest);
}

// Call once per frame; `frame` must be non-null. A state set by a handler is normally acted on in
// the next call, except that a decision for the final approach takes its first step at once.
void CAFAFE::ProcessSinglePeakTrackingAF(bool slowDown, uint16_t slowDownValue, bool filterBank,
                                         bool adaptive, bool faceTiles, bool blurMetric,
                                         const sMetaData* frame, uint16_t startPosition,
                                         uint32_t direction, uint32_t speed,
                                         bool useDesignatedScore, bool returnRequest) {
  // Without the history buffers every bank, tile and blur option is switched off, and tracking
  // runs on the single score alone.
  const bool banks = historyBuffersRequested != 0;
  PeakTrackingFrame f{.slowDown = slowDown,
                      .slowDownValue = slowDownValue,
                      .filterBank = banks && filterBank,
                      .adaptive = banks && adaptive,
                      .faceTiles = banks && faceTiles,
                      .blur = banks && blurMetric,
                      .frame = frame,
                      .returnRequest = returnRequest};
  const float divisor = frame->focusScan.stepDivisor.get();
  // A NaN or infinite divisor becomes 0, so the scaled steps become 0 instead of spreading a
  // non-finite value.
  f.stepDivisor = std::isfinite(divisor) ? divisor : 0.0f;

  // Tested before the switch, so the frame that finishes tracking and goes idle still sets it.
  if (peakTrackingState != kPTIdle) lensMoveAsked = 1;

  // Steps 1 and 2: the frame's scores.
  if (f.blur) SetBlurMObjectIdForAf();
  if (peakTrackingState != kPTStart) ++historyCount;
  // The single score and the bank scores come from the same source, designated or weighted, so
  // that they describe the same area.
  ptScore = useDesignatedScore ? designatedScore : weightedScore;
  const uint64_t* bankSource = useDesignatedScore ? filterDesignatedScore : filterWeightedScore;
  std::copy(bankSource, bankSource + kAFFilterBanks, ptBankScore);
  // Uses the object selected at the top of this function, so that selection has to come first.
  if (f.blur) {
    for (size_t v = 0; v < kAFBlurValues; ++v) ptBlurValues[v] = blurMTileMean[blurMObjectId][v];
  }

  // Step 3.
  switch (peakTrackingState) {
    case kPTReturnToReference:
      returnToReference = 1;
      finalTarget = referencePosition;
      peakTrackingState = kPTFinalApproach;
      ApproachStep();
      break;
    case kPTSettled:
      // The lens reached its target in the previous call. This frame only lets it rest; the
      // reference score is taken one frame later, in `kPTFinish`.
      peakTrackingState = kPTFinish;
      scanEndTime = IspTimeCodeGet();
      break;
    case kPTFinish:
      // After a return the old reference stays valid and must not be overwritten. Otherwise the
      // settled position and this frame's scores become the new reference.
      if (returnToReference == 0) {
        referenceScore = ptScore;
        std::copy(ptBankScore, ptBankScore + kAFFilterBanks, filterReferenceScore);
        referencePosition = bestScanPos;
      }
      returnToReference = 0;
      peakTrackingState = kPTIdle;
      break;
    case kPTFinalApproach:
      ApproachStep();
      break;
    case kPTStart:
    case kPTReverse:
    case kPTReprobe:
      SetUpProbes(f, startPosition, direction, speed);
      break;
    case kPTMove:
    case kPTRestart:
      ClimbingStep(f);
      break;
    case kPTEvaluate:
      EvaluateStep(f);
      break;
    case kPTProbe:
      EvaluateProbe(f);
      break;
    default:
      break;
  }

  // The current scores become the previous ones.
  preMeasurement = ptScore;
  if (f.filterBank || f.blur) {
    std::copy(ptBankScore, ptBankScore + kAFFilterBanks, filterPreMeasurement);
    blurPreMeasurement[0] = ptBlurValues[0];
    blurPreMeasurement[1] = ptBlurValues[1];
  }
}

// Moves about 60 percent of the remaining way, at least 1 and at most 64 positions. From a
// distance of 10 the steps are 7, 2 and 1, so the lens arrives on the third call. A distance of 0
// settles at once, and the minimum of 1 guarantees progress.
void CAFAFE::ApproachStep() {
  const int32_t distance = std::abs(int32_t{finalTarget} - int32_t{bestScanPos});
  const int32_t m = distance * 60;
  const int32_t step = m < 100 ? 1 : m > 6299 ? 64 : m / 100 + 1;
  if (distance <= step) {
    bestScanPos = finalTarget;
    peakTrackingState = kPTSettled;
  } else {
    bestScanPos = static_cast<uint16_t>(bestScanPos + (finalTarget > bestScanPos ? step : -step));
  }
}

// Gives up the search. The `returnToReference` flag tells `kPTFinish` to keep the stored
// reference, and the first approach step is taken in the same frame.
void CAFAFE::GoBackToReference() {
  returnToReference = 1;
  finalTarget = referencePosition;
  peakTrackingState = kPTFinalApproach;
  ApproachStep();
}

// The cap is divided by the frame's divisor when banks are used, matching the scaling of the steps
// in `SetUpProbes`. Slowing down comes after the cap: a step of 25 with a slow-down value below 16
// becomes 25 / 1.3, about 19.
uint16_t CAFAFE::CapStep(const PeakTrackingFrame& f, uint32_t step, uint32_t cap) const {
  const uint32_t limit =
      f.filterBank ? base::SaturateCast<uint32_t>(af::QuotientOrZero(float(cap), f.stepDivisor))
                   : cap;
  float s = static_cast<float>(std::min(step, limit));
  if (f.slowDown) s /= f.slowDownValue < 16 ? 1.3f : 1.1f;
  return base::SaturateCast<uint16_t>(s);
}

// Lays out one round of probe positions. Only `kPTStart` resets the counters, speeds and
// direction; a reversed or repeated round keeps them.
void CAFAFE::SetUpProbes(const PeakTrackingFrame& f, uint16_t start, uint32_t direction,
                         uint32_t speed) {
  // Step 1: the start of tracking.
  if (peakTrackingState == kPTStart) {
    turnCount = 0;
    probeRounds = 0;
    const uint32_t index = f.adaptive ? kSpeedCap : speed;
    // A nonzero digit in bits 8 to 11 marks the low byte as a direct tracking step: 0x10C gives a
    // tracking step of 12 and an initial step of 4. An index of 11 without that mark gives a
    // tracking step of 0, which `EvaluateStep` later raises to 6.
    stepOverride = (index & 0xF00) != 0 ? static_cast<uint16_t>(index & 0xFF) : 0;
    if (index > kSpeedCap || stepOverride != 0) {
      initialStep = 4;
      trackingStep = stepOverride;
    } else {
      const PeakTrackingSpeed entry = SpeedEntry(index);
      const auto scaled = [&](uint32_t step) {
        if (!f.filterBank) return static_cast<uint16_t>(step);
        // A zero divisor gives steps of 0: tracking then probes in place until its rounds end.
        return base::SaturateCast<uint16_t>(af::QuotientOrZero(float(step), f.stepDivisor));
      };
      initialStep = scaled(entry.initial);
      trackingStep = scaled(entry.tracking);
    }
    bestScanPos = start;
    // 1 and 2 force the direction up or down; with other values it is chosen from the start
    // position.
    if (direction == 1) {
      scanDirectionHint = 1;
    } else if (direction == 2) {
      scanDirectionHint = -1;
    } else if (f.filterBank && f.adaptive && start <= 127) {
      scanDirectionHint = 1;
    } else if (f.adaptive || !f.filterBank ||
               trackingStep + matrixParameters.defaultLensPosition < start) {
      // Without banks, a start of 100 scans up and 200 scans down. With banks, adaptive mode gets
      // here from 128 upwards, and the other mode when the start lies more than one tracking step
      // above the default position; both scan down.
      scanDirectionHint = start < 150 && !f.filterBank ? 1 : -1;
    } else {
      scanDirectionHint = 1;
    }
    jitterCount = 3;
  }

  // Steps 2 and 3: the probing step.
  ptCurrentStep = CapStep(f, initialStep, SpeedEntry(kSpeedCap).initial);
  if (f.adaptive) {
    InitAdaptiveStepSizeParams(f.frame, kSpeedCap, f.blur, false);
    // The alternative step needs both a gain below 240 and its enable flag. Either entry replaces
    // the capped step computed above.
    const bool lowGain = static_cast<float>(f.frame->focusScan.gain.get()) < 240.0f;
    ptCurrentStep = static_cast<uint16_t>(lowGain && matrixParameters.altStepEnable ? stepSizes[0]
                                                                                    : stepSizes[1]);
  }

  // Step 4: a round that would leave the range starts at its end instead.
  const uint32_t count = std::min<uint32_t>(jitterCount, kMaxProbes);
  // Testing the last probe is enough, since positions run in one direction. From 245 upwards with
  // step 13 and 3 probes the last would be 271, so the round becomes 255, 242, 229 and counts as a
  // turn. `jitterCount` must be at least 1 because `count - 1` is unsigned.
  const int32_t last = bestScanPos + int32_t(count - 1) * scanDirectionHint * ptCurrentStep;
  if (last < 0 || last > 255) {
    bestScanPos = last < 0 ? 0 : 255;
    scanDirectionHint = last < 0 ? 1 : -1;
    ++turnCount;
    probeRounds = 0;
  }

  // Steps 5 and 6.
  for (uint32_t i = 0; i < count; ++i) {
    // The clamp is still needed after the flip, since a long round can reach past the opposite
    // end.
    probePositions[i] = af::ClampLens(bestScanPos + scanDirectionHint * int32_t(i) * ptCurrentStep);
  }
  // -1 tells `EvaluateProbe` that no probe has been targeted yet.
  scanIndex = prevScanIndex = -1;
  scanStartPosition = scanTargetPosition = bestScanPos;
  preMeasurement = ptScore;
  // A repeated round keeps the earlier best and worst, so a change too small for one round can add
  // up over several.
  if (peakTrackingState != kPTReprobe) ResetProbeRecords();
  peakTrackingState = kPTProbe;
}

// Best starts at the bottom and worst at the top of the range, so the first nonzero score replaces
// both.
void CAFAFE::ResetProbeRecords() {
  probeScore.best = 0;
  probeScore.worst = ~0ull;
  std::fill(std::begin(probeScore.probeScore), std::end(probeScore.probeScore), 0);
  for (auto& bank : filterProbeScore) {
    bank.best = 0;
    bank.worst = ~0ull;
    std::fill(std::begin(bank.probeScore), std::end(bank.probeScore), 0);
  }
  bestProbeSharpness = 0.0;
  worstProbeSharpness = HUGE_VAL;
  bestProbeIndex = 0;
}

// Stores everything measured at probe `i`, which must be below `kMaxProbes`. `ClimbingStep` later
// copies these entries into the history, so a value missing here would be missing there too.
void CAFAFE::RecordProbe(const PeakTrackingFrame& f, int16_t i) {
  probeScore.probeScore[i] = ptScore;
  if (ptScore > probeScore.best) {
    probeScore.best = ptScore;
    bestProbeIndex = i;
  }
  probeScore.worst = std::min(probeScore.worst, ptScore);
  for (size_t b = 0; b < kAFFilterBanks; ++b) {
    filterProbeScore[b].probeScore[i] = ptBankScore[b];
    filterProbeScore[b].best = std::max(filterProbeScore[b].best, ptBankScore[b]);
    filterProbeScore[b].worst = std::min(filterProbeScore[b].worst, ptBankScore[b]);
  }
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    // Rows 0 and 1 hold banks 2 and 3, the order that `ProbeVote` and `AppendHistory` expect.
    probeWindowScore[0][i][w] = filterWindowScore[2][w];
    probeWindowScore[1][i][w] = filterWindowScore[3][w];
  }
  if (f.blur) {
    probeSharpness[i] = ptBlurValues[0];
    bestProbeSharpness = std::max(bestProbeSharpness, ptBlurValues[0]);
    worstProbeSharpness = std::min(worstProbeSharpness, ptBlurValues[0]);
    for (size_t v = 0; v < kAFBlurValues; ++v) probeBlur[v][i] = ptBlurValues[v];
  }
  float gravity[3] = {};
  // The probe's gravity stays zero when there is no motion service or its query fails.
  if (CMotionService::instance != nullptr &&
      CMotionService::instance->GetGravityByTs(0, gravity, false) == 0) {
    for (int axis = 0; axis < 3; ++axis) probeGravity[axis][i] = gravity[axis];
  }
}

// Returns 1 for a score rising along the scan direction, -1 for falling and 0 for a tie. `i` must
// be at least 2.
int CAFAFE::ProbeVote(int16_t i) {
  // Per window the slope of the bank-2 and bank-3 curves over the last three probes, each
  // voting with the window's jitter weight; either curve's majority decides.
  const double h = ptCurrentStep;
  float up[2] = {}, down[2] = {};
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    for (int c = 0; c < 2; ++c) {
      const double latest = static_cast<double>(probeWindowScore[c][i][w]);
      const double r1 = probeWindowScore[c][i - 1][w] / latest;
      const double r0 = probeWindowScore[c][i - 2][w] / latest;
      // The middle probe cancels out, so the sign depends on the latest score against the one two
      // probes back: 100, 90, 120 counts as rising. A window whose latest score is 0 gives NaN,
      // which fails the test below and votes down.
      const double slope = ((1.0 - r1) / h + (r1 - r0) / h) * 0.5;
      const float weight = c == 0 ? jitterWindowWeight[w] : jitterSecondWindowWeight[w];
      probeVote[c][w] = slope >= 0;
      (slope >= 0 ? up : down)[c] += weight;
    }
  }
  // Rising is tested first, so it wins when the two curves disagree.
  if (up[0] > down[0] || up[1] > down[1]) return 1;
  if (down[0] > up[0] || down[1] > up[1]) return -1;
  return 0;
}

// Handles one probe per frame and ends in one of four ways: climb, turn, try the next probe, or
// give up.
void CAFAFE::EvaluateProbe(const PeakTrackingFrame& f) {
  // Only targets probe 0. No score is recorded, because this frame was measured before the target
  // was set.
  if (scanIndex == -1) {  // The first frame of a round.
    scanIndex = 0;
    scanTargetPosition = probePositions[0];
    return;
  }
  // Without valid blur data the same probe is tried again in the next frame.
  if (f.blur && !decideBlurMDataValid(f.frame)) return;
  const int16_t i = scanIndex;
  RecordProbe(f, i);

  // Step 1: how far the score lies from the round's best and worst.
  const uint64_t current = ptScore;
  // The current score is already part of best and worst, so a new best gives 0 here. With best
  // 1000, worst 900 and current 940, the changes are 6 and 4: enough to turn, not enough to climb.
  const uint32_t bestChange = Change(probeScore.best, current, probeScore.best);
  const uint32_t worstChange = Change(current, probeScore.worst, probeScore.worst);
  const double sharp = ptBlurValues[0];
  const double bestSharpChange =
      af::QuotientOrZero(std::fabs(bestProbeSharpness - sharp) * 100, bestProbeSharpness);
  const double worstSharpChange =
      af::QuotientOrZero(std::fabs(sharp - worstProbeSharpness) * 100, worstProbeSharpness);

  // Step 2.
  int vote = 0;
  // A return request is honoured here only outside adaptive mode, which relies on its vote and the
  // turn limit.
  if (!f.adaptive && f.returnRequest) return GoBackToReference();
  if (f.adaptive) {
    if (i >= 2) vote = ProbeVote(i);
    if (turnCount >= 3) return GoBackToReference();
  }

  // Step 3: move on.
  if ((!f.adaptive && worstChange >= 5) || (f.adaptive && vote > 0)) {
    bestScanPos = probePositions[i];
    // Cuts the round to the probes actually measured, because `ClimbingStep` copies `jitterCount`
    // entries into the history.
    jitterCount = static_cast<uint16_t>(i + 1);
    peakTrackingState = kPTMove;
    return;
  }

  // Step 4: turn now.
  const bool turnTest = (!f.blur && bestChange >= 5) || (f.blur && bestSharpChange > 4.0);
  if ((!f.adaptive && turnTest) || (f.adaptive && vote < 0)) {
    bestScanPos = probePositions[i];
    // The next round starts at this probe, runs the other way and clears the probe records.
    // Resetting `probeRounds` gives the new direction its full number of rounds.
    scanDirectionHint = static_cast<int16_t>(-scanDirectionHint);
    ++turnCount;
    probeRounds = 0;
    peakTrackingState = kPTReverse;
    return;
  }

  // Step 5: the next probe, or the end of the round.
  if (i + 1 < static_cast<int16_t>(std::min<uint32_t>(jitterCount, kMaxProbes))) {
    prevScanIndex = scanIndex;
    scanIndex = static_cast<int16_t>(i + 1);
    scanTargetPosition = probePositions[i + 1];
    return;
  }
  ++probeRounds;
  bestScanPos = probePositions[i];
  // Bounds the search: three turns, or nine rounds without a clear result in one direction, end
  // it.
  if (turnCount >= 3 || probeRounds >= 9) return GoBackToReference();
  if (!f.adaptive && turnTest) {
    jitterCount = std::min<uint16_t>(jitterCount, kMaxProbes);
    scanDirectionHint = static_cast<int16_t>(-scanDirectionHint);  // Not counted as a turn.
    peakTrackingState = kPTReverse;
    return;
  }
  // Steps 3 and 4 have already returned for a clear single-score rise and for a decisive vote.
  // What can still pass is the non-adaptive blur case with a sharpness more than 4 percent above
  // the worst.
  const bool moveOn =
      ((worstChange >= 5 || f.blur) && (worstSharpChange > 4.0 || !f.blur || f.adaptive) &&
       (vote > 0 || !f.adaptive)) ||
      (worstChange < 5 && !f.blur && f.adaptive && vote > 0);
  peakTrackingState = moveOn ? kPTMove : kPTReprobe;
}

// Makes the first climbing move and restarts the history. The new position's score is judged in
// the next frame by `EvaluateStep`.
void CAFAFE::ClimbingStep(const PeakTrackingFrame& f) {
  if (!f.adaptive) {
    ptCurrentStep = CapStep(f, trackingStep, SpeedEntry(kSpeedCap).tracking);
  } else {
    adaptiveStepCounter = 0;
    UpdateTrackingShape(f);
    if (f.blur) {
      GetPeakTrackingStepSizeFromBlurMSharpnessCurve(static_cast<int16_t>(ptHistoryCount));
      ptCurrentStep = blurStepSize;
    } else {
      GetPeakTrackingStepSizeFromFocusCurve(static_cast<int16_t>(ptHistoryCount));
      // A negative step is raised to 0 first; converted directly, -3 would become 65533.
      ptCurrentStep = static_cast<uint16_t>(std::max<int16_t>(currentStepSize, 0));
    }
    adaptiveStepCounter = 1;
  }

  // The history restarts: from the probe round, or at a range end from the lens alone.
  if (peakTrackingState == kPTMove) {
    ptHistoryCount = 0;
    for (uint32_t i = 0; i < jitterCount && i < kMaxProbes; ++i) {
      AppendHistory(probePositions[i], probeScore.probeScore[i], i, &probeWindowScore[0][i][0]);
    }
  } else {
    ptHistoryCount = 0;
    // Passing `kMaxProbes` as the probe index makes `AppendHistory` take the values of the current
    // frame.
    AppendHistory(bestScanPos, ptScore, kMaxProbes, nullptr);
  }
  bestScanPos = af::ClampLens(bestScanPos + ptCurrentStep * scanDirectionHint);
  peakTrackingState = kPTEvaluate;
}

// Adds one entry to all the parallel histories at the same index `n`. A `probe` below `kMaxProbes`
// selects stored probe values; otherwise this frame's measurements are used.
void CAFAFE::AppendHistory(uint16_t position, uint64_t single, uint32_t probe,
                           const uint64_t* probeWindows) {
  // When full, the oldest entry is dropped, so the history holds the latest positions.
  if (ptHistoryCount >= kAFPeakTrackingHistory) DropOldestHistory();
  const uint32_t n = ptHistoryCount++;
  ptHistoryPosition[n] = position;
  ptHistoryScore[n] = single;
  const bool fromProbe = probe < kMaxProbes;
  for (size_t b = 0; b < kAFFilterBanks; ++b) {
    ptHistoryBankScore[b][n] = fromProbe ? filterProbeScore[b].probeScore[probe] : ptBankScore[b];
  }
  for (size_t v = 0; v < kAFBlurValues; ++v) {
    ptHistoryBlur[v][n] = fromProbe ? probeBlur[v][probe] : ptBlurValues[v];
  }
  for (int axis = 0; axis < 3; ++axis) {
    ptHistoryGravity[axis][n] = fromProbe ? probeGravity[axis][probe] : 0.0f;
  }
  if (!fromProbe && CMotionService::instance != nullptr) {
    float gravity[3];
    if (CMotionService::instance->GetGravityByTs(0, gravity, false) == 0) {
      for (int axis = 0; axis < 3; ++axis) ptHistoryGravity[axis][n] = gravity[axis];
    }
  }
  // The window values of the entry: the probe's, or the frame's.
  const uint32_t windows = std::min<uint32_t>(numActiveWindows, kAFWindows);
  for (uint32_t k = 0; k < windows; ++k) {
    // Rows are packed by the number of active windows: with 5 windows, entry 2 and window 3 lie at
    // 13. That number must not change while a history is in use, or older rows would be read with
    // the wrong stride.
    const size_t entry = n * windows + k;
    windowScoreHistory[entry] = windowScore[k];
    if (historyBuffersRequested == 0) continue;
    for (size_t b = 0; b < kAFFilterBanks; ++b) {
      filterWindowScoreHistory[b][entry] = filterWindowScore[b][k];
    }
    // Only banks 2 and 3 were stored per probe and window, so the other banks keep this frame's
    // values.
    if (probeWindows != nullptr) {
      filterWindowScoreHistory[2][entry] = probeWindows[k];
      filterWindowScoreHistory[3][entry] = probeWindowScore[1][probe][k];
    }
  }
  if (historyBuffersRequested != 0 && stats != nullptr) {
    const q6isp::sAFTileSection& section = q6isp::AFTileSection(*stats);
    for (uint16_t q = 0; q < kAFTileSets; ++q) {
      if (section.objectEnable[q] == 1)
        StoreAFScoreHistoryPerObjAtSinglePos(q, static_cast<int16_t>(n));
    }
    for (uint16_t o = 0; o < kAFBlurObjects; ++o) {
      StoreBlurMScoreHistoryPerObjAtSinglePos(o, static_cast<int16_t>(n));
    }
  }
}

// Shifts every history down by one so that one index keeps meaning one position in all of them. A
// newly added history buffer has to be shifted here as well, with the stride used when it is
// written. The ranges overlap, hence `memmove`.
void CAFAFE::DropOldestHistory() {
  const uint32_t n = kAFPeakTrackingHistory;
  std::memmove(ptHistoryPosition, ptHistoryPosition + 1, (n - 1) * sizeof *ptHistoryPosition);
  std::memmove(ptHistoryScore, ptHistoryScore + 1, (n - 1) * sizeof *ptHistoryScore);
  for (auto& bank : ptHistoryBankScore) std::memmove(bank, bank + 1, (n - 1) * sizeof *bank);
  for (auto& value : ptHistoryBlur) std::memmove(value, value + 1, (n - 1) * sizeof *value);
  for (auto& axis : ptHistoryGravity) std::memmove(axis, axis + 1, (n - 1) * sizeof *axis);
  const uint32_t windows = std::min<uint32_t>(numActiveWindows, kAFWindows);
  const auto shift = [&](auto* buffer, size_t stride) {
    if (buffer != nullptr) std::memmove(buffer, buffer + stride, (n - 1) * stride * sizeof *buffer);
  };
  shift(windowScoreHistory, windows);
  for (auto* b : filterWindowScoreHistory) shift(b, windows);
  for (auto* b : tileScoreHistory) shift(b, kAFTileValuesPerStep);
  for (auto* b : blurMTileHistory) shift(b, kAFTileValuesPerStep);
  for (auto* b : blurScoreBuffers) shift(b, kAFBlurObjects);
  --ptHistoryCount;
}

// Must run before the current position is appended, because it takes the lens as the third point
// and the last two history entries as the others. With fewer than two entries the earlier results
// stay in place.
void CAFAFE::UpdateTrackingShape(const PeakTrackingFrame& f) {
  // Slopes and curvatures of banks 2 and 3 (or of the blur values) over the last three visited
  // positions, normalised by the current score.
  if (ptHistoryCount < 2) return;
  const uint32_t n = ptHistoryCount;
  const double x2 = bestScanPos;
  const double x1 = ptHistoryPosition[n - 1];
  const double x0 = ptHistoryPosition[n - 2];
  // The distances are signed, so scanning downwards makes them negative and slopes are per lens
  // position, not per step.
  const double h1 = x2 - x1;
  const double h0 = x1 - x0;
  const auto shape = [&](double s0, double s1, double s2, double& slope, double& curvature) {
    const double r1 = s1 / s2;
    const double r0 = s0 / s2;
    slope = ((1.0 - r1) / h1 + (r1 - r0) / h0) * 0.5;
    // At positions 100, 110, 120, scores of 80, 100, 90 give about -0.033, a peak shape, while the
    // straight rise 80, 90, 100 gives 0.
    curvature = 1.0 / h1 + r0 / h0 - r1 * (h1 + h0) / (h1 * h0);
  };
  // Saved before the loop overwrites the slopes, because the sign test below compares old with
  // new.
  std::copy(std::begin(bankSlope), std::end(bankSlope), prevBankSlope);
  for (int c = 0; c < 2; ++c) {
    const double s2 = f.blur ? ptBlurValues[c] : static_cast<double>(ptBankScore[2 + c]);
    const double s1 = f.blur ? ptHistoryBlur[c][n - 1] : double(ptHistoryBankScore[2 + c][n - 1]);
    const double s0 = f.blur ? ptHistoryBlur[c][n - 2] : double(ptHistoryBankScore[2 + c][n - 2]);
    shape(s0, s1, s2, bankSlope[c], bankCurvature[c]);
  }
  bank3Score = ptBankScore[3];
  // Blur values need one more history entry than bank scores before the shape is used.
  const bool enoughSteps = f.blur ? n > 2 : n > 1;
  curvatureOrSlopeDrop =
      enoughSteps && (bankCurvature[0] < 0 || bankCurvature[1] < 0 || bankSlope[1] > bankSlope[0]);
  peakPassed = enoughSteps && ((prevBankSlope[0] > 0 && bankSlope[0] < 0) ||
                               (prevBankSlope[1] > 0 && bankSlope[1] < 0));
  if (f.blur) {
    // The parabola through the three sharpness values; its vertex is kept.
    ptSharpness[0] = ptHistoryBlur[0][n - 2];
    ptSharpness[1] = ptHistoryBlur[0][n - 1];
    ptSharpness[2] = ptBlurValues[0];
    const double denominator = (x0 - x1) * (x0 - x2) * (x1 - x2);
    const double a =
        (x2 * (ptSharpness[1] - ptSharpness[0]) + x1 * (ptSharpness[0] - ptSharpness[2]) +
         x0 * (ptSharpness[2] - ptSharpness[1])) /
        denominator;
    const double b =
        (x2 * x2 * (ptSharpness[0] - ptSharpness[1]) + x1 * x1 * (ptSharpness[2] - ptSharpness[0]) +
         x0 * x0 * (ptSharpness[1] - ptSharpness[2])) /
        denominator;
    // For sharpness 1, 3, 1 at 100, 110, 120, `a` is -0.02 and `b` is 4.4, so the vertex is 110.
    // Three values on a line have no vertex; the result is then not finite and the lens position
    // is used.
    const double vertex = -b / (2.0 * a);
    ptSharpnessVertex =
        std::isfinite(vertex) ? af::ClampLens(static_cast<int32_t>(vertex)) : bestScanPos;
  }
}

// Judges the position reached by the last move: it sizes the next step, records the position, then
// either climbs on or decides the final position.
void CAFAFE::EvaluateStep(const PeakTrackingFrame& f) {
  // Step 1: the step adaptation.
  if (!f.adaptive) {
    if (Change(ptScore, preMeasurement, preMeasurement) > 6) {
      // A change above 6 percent shrinks the step for the rest of the climb: 25, 20, 16, 12, 9, 7,
      // then held at the minimum of 6.
      trackingStep = static_cast<uint16_t>(trackingStep * 4 / 5);
    }
    trackingStep = std::max<uint16_t>(trackingStep, 6);
    ptCurrentStep = trackingStep;
  } else {
    UpdateTrackingShape(f);
    if (f.blur) {
      // With invalid blur data the last blur step size is used again.
      if (decideBlurMDataValid(f.frame)) {
        GetPeakTrackingStepSizeFromBlurMSharpnessCurve(static_cast<int16_t>(ptHistoryCount));
      }
      ptCurrentStep = blurStepSize;
    } else {
      GetPeakTrackingStepSizeFromFocusCurve(static_cast<int16_t>(ptHistoryCount));
      ptCurrentStep = static_cast<uint16_t>(std::max<int16_t>(currentStepSize, 0));
    }
  }

  // Step 2.
  AppendHistory(bestScanPos, ptScore, kMaxProbes, nullptr);

  // Step 3: the peak test.
  bool armed = false;
  // Outside adaptive mode any frame may end the climb. Adaptive mode first needs more than four
  // history entries, and then a passed peak or the early-out test, which runs only if no peak was
  // noticed.
  if (!f.adaptive) {
    if (f.returnRequest) return GoBackToReference();
    armed = true;
  } else if (turnCount >= 3) {
    return GoBackToReference();
  } else if (ptHistoryCount > 4) {
    armed = peakPassed != 0 || TrackingEarlyOut(f);
  }
  const bool rising = f.blur ? ptBlurValues[0] > blurPreMeasurement[0] : ptScore > preMeasurement;
  bool passed = false;
  if (!rising && armed) {
    if (f.blur) {
      const double change = af::QuotientOrZero(
          std::fabs(ptBlurValues[0] - blurPreMeasurement[0]) * 100, blurPreMeasurement[0]);
      passed = change >= 4.0 || f.adaptive;
    } else {
      // Outside adaptive mode a small drop is tolerated: 1000 to 965 gives 3 and the climb goes
      // on, 1000 to 960 gives 4 and it ends.
      passed = f.adaptive || Change(ptScore, preMeasurement, preMeasurement) > 3;
    }
  }
  if (!passed) {
    uint32_t state = peakTrackingState;
    int16_t dir = scanDirectionHint;
    // The unclamped next position is passed in, so that leaving the range can be noticed.
    // Direction and state go through local copies because the call may change both.
    const int16_t next = CheckForPeakTrackingLimits(
        f.filterBank, f.adaptive, f.faceTiles, f.blur,
        static_cast<int16_t>(bestScanPos + dir * ptCurrentStep), ptHistoryCount, &dir, &state);
    scanDirectionHint = dir;
    peakTrackingState = state;
    // The range end forced a decision, so `next` is the final target rather than the next climbing
    // position, and the lens approaches it under the step limit.
    if (state == kPTFinalApproach) {
      finalTarget = static_cast<uint16_t>(next);
      ApproachStep();
    } else {
      bestScanPos = static_cast<uint16_t>(next);
    }
    return;
  }

  // Step 4.
  finalTarget = FinalDecision(f.filterBank, f.adaptive, f.faceTiles, f.blur);
  // Computed over the whole history, so it must happen before a new climb restarts it.
  maxScanAngle = GetMaxGravityAngle(ptHistoryGravity[0], ptHistoryGravity[1], ptHistoryGravity[2],
                                    ptHistoryCount);
  peakTrackingState = kPTFinalApproach;
  ApproachStep();
}

// Asks the matching early-out test whether the history already shows a peak. Only the adaptive
// climb uses it.
bool CAFAFE::TrackingEarlyOut(const PeakTrackingFrame& f) {
  uint8_t weights[kAFWindows];
  ActiveWeights(weights);
  if (f.blur) {
    return tensorBlurMSharpnessEarlyOut(blurMObjectId, BlurTiles(), kAFTileValuesPerStep,
                                        windowWeight, kAFWindows, ptHistoryPosition, ptHistoryCount,
                                        matrixParameters, &matrixDebug);
  }
  return tensorFocusEarlyOut(WindowBanks(), numActiveWindows, weights, numActiveWindows,
                             ptHistoryPosition, ptHistoryCount, matrixParameters, &matrixDebug,
                             true, f.faceTiles);
}

// Positions from 0 to 255 pass through unchanged. Outside them the outcome depends on how many
// positions were visited.
int16_t CAFAFE::CheckForPeakTrackingLimits(bool filterBank, bool adaptive, bool faceTiles,
                                           bool blurMetric, int16_t next, uint32_t count,
                                           int16_t* direction, uint32_t* state) {
  if (next >= 0 && next <= 255) return next;
  // Too few points to decide, so the climb restarts from the range end in the other direction: a
  // `next` of 262 with two entries returns 255 and direction -1.
  if (count <= 2) {
    *direction = next > 255 ? -1 : 1;
    *state = kPTRestart;
    return next > 255 ? 255 : 0;
  }
  *state = kPTFinalApproach;
  const uint16_t decided = FinalDecision(filterBank, adaptive, faceTiles, blurMetric);
  maxScanAngle = GetMaxGravityAngle(ptHistoryGravity[0], ptHistoryGravity[1], ptHistoryGravity[2],
                                    ptHistoryCount);
  return static_cast<int16_t>(decided);
}

// Picks the decision method from the frame's options and returns a lens position. Every path reads
// the same `n` history entries, so the current position must already be appended.
uint16_t CAFAFE::FinalDecision(bool filterBank, bool adaptive, bool faceTiles, bool blur) {
  const uint32_t n = ptHistoryCount;
  static_assert(sizeof(sFilterBankHillTrackAFScoresPerFilter) == sizeof ptHistoryBankScore);
  // The cast needs the struct to have the same layout as `ptHistoryBankScore`; the assertion
  // checks the size only, so the order has to be kept by hand.
  const auto& history =
      *reinterpret_cast<const sFilterBankHillTrackAFScoresPerFilter*>(ptHistoryBankScore);
  int32_t result;
  if (!filterBank) {
    result = PeakPredict(ptHistoryScore, ptHistoryPosition, static_cast<int>(n));
  } else if (blur) {
    result = DecideBlurHistory(n);
  } else if (!adaptive) {
    result = tensorSingleWinFocusLensPosPeakTracking(history, ptHistoryPosition, n,
                                                     matrixParameters, &matrixDebug, false);
  } else if (faceTiles && decideAFTile4FD(true) && stats != nullptr &&
             q6isp::AFTileSection(*stats).tileCount[1] != 0) {
    const auto tiles = [&](uint16_t set) {
      const uint32_t count =
          std::min<uint32_t>(q6isp::AFTileSection(*stats).tileCount[set], kAFWindows);
      return tensorFocusLensPositionAFTiles(set, TileBanks(), kAFTileValuesPerStep, windowWeight,
                                            count, ptHistoryPosition, n, matrixParameters,
                                            &matrixDebug, true, faceTiles);
    };
    result = tiles(1);
    // Tile set 1 is preferred. Set 0 is tried when set 1 gives no valid position or had to use the
    // default position.
    if (!Decided(result) || matrixDefaultPositionUsed != 0) result = tiles(0);
  } else {
    result = tensorSingleWinFocusLensPosPeakTracking(history, ptHistoryPosition, n,
                                                     matrixParameters, &matrixDebug, true);
    // The single-window result is preferred; all active windows are consulted only if it is
    // invalid or rests on the default position.
    if (!Decided(result) || matrixDefaultPositionUsed != 0) {
      uint8_t weights[kAFWindows];
      ActiveWeights(weights);
      result = tensorFocusLensPosition(WindowBanks(), numActiveWindows, weights, numActiveWindows,
                                       ptHistoryPosition, n, matrixParameters, &matrixDebug, true,
                                       faceTiles);
    }
  }
  // With no usable decision the target is the current lens position, so the approach settles at
  // once.
  return result == 0 || result > 255 ? bestScanPos : static_cast<uint16_t>(result);
}

// Decides from the blur tiles of the selected object. The result lies between 1 and 255, or is the
// current lens position.
int32_t CAFAFE::DecideBlurHistory(uint32_t n) {
  const auto tiles = [&](uint16_t object) {
    // Without blur output there are no tiles to weigh. Otherwise the level index and the tile
    // count are capped to stay within their arrays.
    if (blurMOutput == nullptr) return 0u;
    const auto& set = blurMOutput->layout.levelParams[std::min<uint8_t>(
        blurMOutput->layout.useLevel, q6isp::wire::BlurM::kLevels - 1)];
    const double count = set.tileGridWidth[object].get() * set.tileGridHeight[object].get();
    return std::min<uint32_t>(base::SaturateCast<uint32_t>(count), kAFWindows);
  };
  const uint16_t object = blurMObjectId;
  int32_t first = tensorFocusLensPositionBlurM(object, BlurTiles(), kAFTileValuesPerStep,
                                               windowWeight, tiles(object), ptHistoryPosition, n,
                                               matrixParameters, &matrixDebug);
  // Only object 1 gets a second attempt, made with object 0; the others keep their result or the
  // lens position.
  if (object != 1) return Decided(first) ? first : bestScanPos;
  if (Decided(first) && matrixDefaultPositionUsed == 0) return first;
  const int32_t second =
      tensorFocusLensPositionBlurM(0, BlurTiles(), kAFTileValuesPerStep, windowWeight, tiles(0),
                                   ptHistoryPosition, n, matrixParameters, &matrixDebug);
  int32_t result = second;
  // A valid first result that rests on the default position is averaged with the second: 120 and
  // 131 give 125.5, cut to 125.
  if (Decided(first)) result = static_cast<int32_t>((static_cast<float>(first) + second) / 2.0f);
  return Decided(result) ? result : bestScanPos;
}
