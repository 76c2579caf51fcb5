// The one-shot focus frame by frame: the one-shot state word, the step records, the early-out
// tests, the adaptive next position, and at the end of the scan the choice among the matrix,
// tensor, tile, blur-metric, single-window and Quadrane decisions.
#include <algorithm>
#include <iterator>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_math.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_statistics.h"
#include "q6isp/wire/blur_metric.h"

namespace {

// Position 0 and anything above 255 mean that a decision method found no usable position.
constexpr bool Decided(uint32_t position) { return position >= 1 && position <= 255; }

// A missing output or an object number out of range yields 0 tiles. The level is clamped to the
// last one, and the count is capped at kAFWindows because the callers pass windowWeight along with
// it.
uint32_t BlurObjectTiles(const q6isp::wire::sBlurMOutput* output, uint16_t object) {
  if (output == nullptr || object >= kAFBlurObjects) return 0;
  const uint8_t level = std::min<uint8_t>(output->layout.useLevel, q6isp::wire::BlurM::kLevels - 1);
  const auto& set = output->layout.levelParams[level];
  const double tiles = set.tileGridWidth[object].get() * set.tileGridHeight[object].get();
  return std::min<uint32_t>(base::SaturateCast<uint32_t>(tiles), kAFWindows);
}

}  // namespace

// Returns 2 for a single window whatever the focus mode, 1 for the full matrix when no window
// weight is zero, and 0 otherwise. The result is also kept in singleAFRoiType.
uint32_t CAFAFE::GetSingleAFRoiType() {
  uint32_t type = 0;
  if (focusMode == 1 && slaveWindowId == -1 && singleWindowMode == 0) {
    type = std::all_of(std::begin(windowWeight), std::end(windowWeight),
                       [](uint8_t w) { return w != 0; })
               ? 1
               : 0;
  } else if (singleWindowMode != 0) {
    type = 2;
  }
  singleAFRoiType = type;
  return type;
}

// ScanEarlyOut and DecideScanEnd both branch on this test, so the early-out and the final decision
// use the same kind of measurement.
bool CAFAFE::FullMatrixRegion() const {
  return focusMode == 1 && slaveWindowId == -1 && singleWindowMode == 0;
}

// Flattens the window index, size word and origin word into five 16-bit values, so that two
// regions can be compared element by element.
void CAFAFE::LatchRegion(uint16_t (&region)[5]) const {
  region[0] = singleWindowIndex;
  region[1] = static_cast<uint16_t>(singleWindowMode);
  region[2] = static_cast<uint16_t>(singleWindowMode >> 16);
  region[3] = static_cast<uint16_t>(singleWindowWord);
  region[4] = static_cast<uint16_t>(singleWindowWord >> 16);
}

// Runs one frame of the one-shot. State 4 is an accepted request, 5 the direction search, 1 the
// scan, 2 a finished scan and 3 a stored reference. Each measuring frame handles the step that the
// previous frame's FinishScanFrame chose.
void CAFAFE::ProcessSingleAF(bool filterBank, bool quadrane, bool adaptive, bool directionSearch,
                             bool faceTiles, bool blur, bool scanOption, const sMetaData* frame,
                             uint32_t frameValue) {
  // The mode flags count only with the filter-bank histories.
  const bool banks = historyBuffersRequested != 0;
  const SingleFocusModes m{.filterBank = banks && filterBank,
                           .quadrane = banks && quadrane,
                           .adaptive = banks && adaptive,
                           .directionSearch = banks && directionSearch,
                           .faceTiles = banks && faceTiles,
                           .blur = banks && blur,
                           .scanOption = banks && scanOption};
  const uint16_t countValue = frame->focusScan.countValue;
  if (oneShotState != 0) lensMoveAsked = 1;

  if (oneShotState == 4) {
    // Step 1: a single-focus request was accepted.
    LatchRegion(latchedRegion);
    // Clearing the flag allows one restart for this request if the region changes while it runs.
    regionLatched = 0;
    matrixWindowId = -1;
    // Blur always selects state 5. Without blur, the adaptive scan and the direction search must
    // both be on and the frame's count value must reach scanStartLimit.
    const bool directionFirst = m.adaptive && m.directionSearch
                                    ? m.blur || countValue >= matrixParameters.scanStartLimit
                                    : m.blur;
    if (directionFirst) {
      oneShotState = 5;
      presetPosition = scanPos[0];
      jitterPhase = 0;
    } else {
      oneShotState = 1;
      matrixParameters.weightPercentile = 75;
      matrixParameters.qualityPercentile = 75;
    }
  } else {
    // Step 2: a change of the region restarts the scan once per latch.
    if (singleFocusRequest != 0 && regionLatched == 0) {
      uint16_t region[5];
      LatchRegion(region);
      if (!std::equal(std::begin(region), std::end(region), std::begin(latchedRegion))) {
        std::copy(std::begin(region), std::end(region), latchedRegion);
        // Set before the restart, so that further region changes do not restart the scan again
        // under the same latch.
        regionLatched = 1;
        RestartSingleAF(true, m.filterBank, m.adaptive, m.directionSearch, m.blur, countValue);
      }
    }
    // MeasureScanStep sets state 2 after this point, so the reference is taken from the scores of
    // a later call, not from the last scan step.
    if (oneShotState == 2) StoreReference(m.filterBank);
  }

  // Step 3.
  if (scanPositionsActive == 0) return;

  // Step 4: the direction search.
  if (m.adaptive && m.directionSearch && oneShotState == 5) {
    if (m.blur) {
      GetScanDirectionFromBlurCurve(frame, frameValue, m.filterBank, m.faceTiles, m.blur,
                                    m.scanOption);
    } else {
      GetScanDirectionFromFocusCurve(frame, frameValue, m.filterBank, m.faceTiles, m.blur,
                                     m.scanOption);
    }
    // Until the search has moved the state to 1 the frame ends here, with no step measured and the
    // index unchanged. Once it has, the scan goes on in this same frame.
    if (oneShotState != 1) return;
  }

  // Step 5.
  curScanPositionIndex = targetScanPositionIndex;
  const int16_t i = curScanPositionIndex;
  // A negative index means no position has been measured yet. From -1, this frame only sets up the
  // scan, FinishScanFrame raises the target to 0, and the next call measures scanPos[0].
  if (i < 0) {
    FirstScanFrame(m, frame);
  } else if (!MeasureScanStep(m, frame, i)) {
    // Leaving before FinishScanFrame keeps the target index, so the same step is tried again on
    // the next frame.
    return;
  }
  FinishScanFrame(m);
}

// With no slave window (-1) the reference is the weighted score of all active windows, otherwise
// the slave window's score. The per-filter references follow the same choice, so both describe one
// region.
void CAFAFE::StoreReference(bool filterBank) {
  referenceScore = slaveWindowId == -1 ? weightedScore : slaveWindowScore;
  if (filterBank) {
    const uint64_t* bank = slaveWindowId == -1 ? filterWeightedScore : filterSlaveWindowScore;
    std::copy(bank, bank + kAFFilterBanks, filterReferenceScore);
  }
  referencePosition = bestScanPos;
  oneShotState = 3;
  scanEndTime = IspTimeCodeGet();
}

void CAFAFE::FirstScanFrame(const SingleFocusModes& m, const sMetaData* frame) {
  // Step 6: the adaptive scan sets its direction and steps, away from the range's ends.
  const bool jitterInProgress = jitterContinued != 0 || jitterPhase != 0;
  if (!(m.filterBank && m.adaptive) || jitterInProgress) return;
  // The first two listed positions give the direction; equal positions count as upward.
  scanDirection = scanPos[1] >= scanPos[0] ? 1 : -1;
  InitAdaptiveStepSizeParams(frame, 10, m.blur, m.scanOption);
  const int32_t start = scanPos[0];
  const int32_t reach = 3 * currentStepSize;
  // The scan turns round when fewer than three steps fit ahead of it. With a step of 10 the reach
  // is 30: a downward scan from 20 turns up, and an upward scan from 230 turns down because 230 >
  // 225. A start at 0 always goes up.
  const bool up = start == 0 || (scanDirection == -1 && start < reach);
  const bool down = !up && scanDirection == 1 && start > 255 - reach;
  if (!up && !down) return;
  scanDirection = up ? 1 : -1;
  startAtNearEnd = up;
  startAtFarEnd = down;
  keepDirection = continueFromJitter = 0;
  currentStepSize = static_cast<int16_t>(frame->focusScan.stepValue.get());
  // Comes last because the direction, the end flags and the step size must be set before the scan
  // is prepared again.
  InitScanAfterJitter(frame, m.faceTiles, m.blur, m.scanOption);
}

bool CAFAFE::MeasureScanStep(const SingleFocusModes& m, const sMetaData* frame, int16_t i) {
  // Step 7: record the step.
  if (m.blur && !decideBlurMDataValid(frame)) return false;
  // When a jitter continues into the scan, steps 0 to 2 already have their samples, so they are
  // neither recorded again nor used to derive a new step size. FinishScanFrame skips the same
  // three steps.
  const bool jitterSamplePending = jitterContinued != 0 && i <= 2;
  if (!jitterSamplePending) {
    UpdateOneShotScanData(i, m.filterBank, m.faceTiles);
    if (m.blur) UpdateOneShotBlurMScanData(i);
  }

  // Step 8: the early-out.
  bool earlyOut = ScanEarlyOut(m, i);
  // The result is dropped for the first five steps, but ScanEarlyOut still has to run on them
  // because it keeps the running peak and bestScanPos.
  if ((m.adaptive || m.blur) && i <= 4) earlyOut = false;
  if (m.adaptive) {
    if (!jitterSamplePending) {
      if (m.blur) {
        GetStepSizeFromBlurMSharpnessCurve(i);
      } else {
        GetStepSizeFromFocusCurve(i);
      }
    }
    // Runs after the curve has set the step, so that on a downward scan with a low enough limit
    // value the frame's own step size wins.
    if (scanDirection == -1 && !m.scanOption &&
        frame->focusScan.limitValue <= matrixParameters.tensorTable[4]) {
      currentStepSize = static_cast<int16_t>(frame->focusScan.stepValue.get());
    }
  }
  // The Quadrane scan ignores the early-out and ends only through the other conditions below.
  if (m.quadrane) earlyOut = false;
  if (m.blur) {
    UpdateScanPrevBlurMMeasurement(i, m.filterBank);
  } else {
    UpdateScanPrevMeasurement(i, m.filterBank);
  }

  // Step 9: the end of the scan.
  const bool lastListed = !m.adaptive && i + 1 >= numScanPositions;
  // An end of the lens range stops the scan only when the scan is heading towards it, so one that
  // starts at 0 and goes up carries on.
  const bool atRangeEnd = m.adaptive && ((scanPos[i] == 0 && scanDirection == -1) ||
                                         (scanPos[i] == 255 && scanDirection == 1));
  const bool outOfSteps = i + 1 >= static_cast<int16_t>(kAFScanSteps);
  if (earlyOut || lastListed || atRangeEnd || outOfSteps) {
    // Besides stopping later frames at step 3, this keeps FinishScanFrame from writing another
    // scan position in this frame.
    scanPositionsActive = 0;
    oneShotState = 2;
    DecideScanEnd(m, i);
  }
  return true;
}

bool CAFAFE::ScanEarlyOut(const SingleFocusModes& m, int16_t i) {
  const uint32_t positions = static_cast<uint32_t>(i) + 1;
  uint8_t weights[kAFWindows];
  ActiveWeights(weights);
  if (FullMatrixRegion()) {
    // The full matrix keeps no running peak here: bestScanPos just follows the current step until
    // DecideScanEnd replaces it.
    bestScanPos = scanPos[i];
    if (!m.filterBank) {
      return matrixFocusEarlyOut(windowScoreHistory, numActiveWindows, weights, numActiveWindows,
                                 scanPos, positions, matrixParameters);
    }
    if (m.blur) {
      return tensorBlurMSharpnessEarlyOut(blurMObjectId, BlurTiles(), kAFTileValuesPerStep,
                                          windowWeight, BlurObjectTiles(blurMOutput, blurMObjectId),
                                          scanPos, positions, matrixParameters, &matrixDebug);
    }
    return tensorFocusEarlyOut(WindowBanks(), numActiveWindows, weights, numActiveWindows, scanPos,
                               positions, matrixParameters, &matrixDebug, m.adaptive, m.faceTiles);
  }
  // The best step so far.
  if (score[i] > peakMeasurement) {
    bestScanPos = scanPos[i];
    peakMeasurement = score[i];
    // The parameter is in 64ths: a score of 6400 with a parameter of 48 gives 100 * 48 = 4800,
    // three quarters of the peak. Shifting first keeps the product small, but a score below 64
    // gives a limit of 0.
    earlyOutScoreLimit = (score[i] >> 6) * earlyOutParam[3];
  }
  if (m.blur) {
    // The blur curves store kAFBlurObjects values per step, so the entry is found by step first,
    // then by object.
    const size_t entry = static_cast<size_t>(i) * kAFBlurObjects + blurMObjectId;
    // The object's blur curves keep their own peaks and limits.
    for (size_t j = 0; j < 2; ++j) {
      const double sharpness = blurScoreBuffers[j] != nullptr ? blurScoreBuffers[j][entry] : 0.0;
      if (sharpness > blurPeakMeasurement[j + 1]) {
        // Peaks sit one slot above their curve's number, while the limits use the number itself.
        blurPeakMeasurement[j + 1] = sharpness;
        blurEarlyOutLimit[j] = sharpness * earlyOutParam[3] / 64;
      }
    }
    return peakPredictTensorBlurMEarlyOut(&matrixDebug, false, false);
  }
  if (m.filterBank) {
    // The per-filter data must include this step before the tensor prediction is asked.
    UpdateWeightedSumModeDataPerFilter();
    return peakPredictTensorEarlyOut(&matrixDebug, m.adaptive, m.faceTiles);
  }
  if (earlyOutParam[0] != 0 && bestScanPos != 0) return peakPredictEarlyOut();
  return earlyOutFired != 0;
}

// Picks bestScanPos from the scan's history. The full matrix goes to the matrix or tensor methods;
// a region, slave window or peak prediction goes to PeakPredict or DecideSingleRegion. In the
// remaining case the best step found by ScanEarlyOut stands.
void CAFAFE::DecideScanEnd(const SingleFocusModes& m, int16_t n) {
  // Step 10, over scan positions 0 to n.
  const uint32_t positions = static_cast<uint32_t>(n) + 1;
  uint8_t weights[kAFWindows];
  ActiveWeights(weights);
  // Only the adaptive scan falls back to the default lens position, and the flag records that it
  // did. Other scans keep the position as returned, even when it is undecided.
  const auto fallBackIfUndecided = [&](uint16_t position) {
    if (m.adaptive && !Decided(position)) {
      matrixDefaultPositionUsed = 1;
      return matrixParameters.defaultLensPosition;
    }
    return position;
  };
  if (FullMatrixRegion()) {
    // One measurement gives no curve to evaluate, so its own position is the answer.
    if (n == 0) {
      bestScanPos = scanPos[0];
    } else if (!m.filterBank) {
      bestScanPos = fallBackIfUndecided(
          matrixFocusLensPosition(windowScoreHistory, numActiveWindows, weights, numActiveWindows,
                                  scanPos, positions, matrixParameters, &matrixDebug));
    } else {
      uint16_t position;
      if (m.blur) {
        position =
            tensorFocusLensPositionBlurM(blurMObjectId, BlurTiles(), kAFTileValuesPerStep,
                                         windowWeight, BlurObjectTiles(blurMOutput, blurMObjectId),
                                         scanPos, positions, matrixParameters, &matrixDebug);
      } else {
        position = tensorFocusLensPosition(WindowBanks(), numActiveWindows, weights,
                                           numActiveWindows, scanPos, positions, matrixParameters,
                                           &matrixDebug, m.adaptive, m.faceTiles);
      }
      position = fallBackIfUndecided(position);
      // The Quadrane result replaces the tensor position, though the tensor decision has already
      // run and filled the debug data it was given.
      if (m.quadrane) {
        position =
            quadraneFocusLensPosition(WindowBanks(), numActiveWindows, weights, numActiveWindows,
                                      scanPos, positions, matrixParameters, &matrixDebug);
      }
      bestScanPos = position;
    }
  } else if (focusMode == 1 || peakPredictionEnable != 0) {
    // A region or slave window, or a peak prediction.
    if (!m.filterBank) {
      bestScanPos = fallBackIfUndecided(PeakPredict(score, scanPos, static_cast<int>(positions)));
    } else {
      bestScanPos = fallBackIfUndecided(DecideSingleRegion(m, positions));
    }
  }
  // The count is limited to the length of the gravity history, which can be shorter than the scan.
  maxScanAngle = GetMaxGravityAngle(gravityHistory[0], gravityHistory[1], gravityHistory[2],
                                    std::min<uint32_t>(positions, kAFPeakTrackingHistory));
}

// Tries the most specific measurement first and widens it when the result is undecided or a
// default was used: blur object then object 0, face tiles then tile set 0, single window then all
// active windows. The last attempt may still be undecided; DecideScanEnd handles that.
uint16_t CAFAFE::DecideSingleRegion(const SingleFocusModes& m, uint32_t positions) {
  MatrixFocusParameters& p = matrixParameters;
  if (m.blur) {
    // p refers to matrixParameters itself, so these settings remain in force after the method
    // returns.
    p.weightPercentile = 50;
    p.minTensorQuality = 250.0f;
    p.qualityPercentile = 75;
    p.bestPosSelectMode = kAFTensorWeightPercentile;
    const uint16_t first = tensorFocusLensPositionBlurM(
        blurMObjectId, BlurTiles(), kAFTileValuesPerStep, windowWeight,
        BlurObjectTiles(blurMOutput, blurMObjectId), scanPos, positions, p, &matrixDebug);
    if (matrixDefaultPositionUsed == 0 && Decided(first)) return first;
    const uint16_t second = tensorFocusLensPositionBlurM(
        0, BlurTiles(), kAFTileValuesPerStep, windowWeight, BlurObjectTiles(blurMOutput, 0),
        scanPos, positions, p, &matrixDebug);
    if (!Decided(first)) return second;
    // Reached when the first position is in range but a default was flagged. The mean is
    // truncated: 100 and 105 give 102.
    return static_cast<uint16_t>(static_cast<int32_t>((static_cast<float>(first) + second) / 2.0f));
  }
  // The face window must be large enough for tiles, and the statistics must also report tiles for
  // set 1.
  const bool faceTilesReported = stats != nullptr && q6isp::AFTileSection(*stats).tileCount[1] != 0;
  if (decideAFTile4FD(m.faceTiles) && faceTilesReported) {
    const auto tiles = [&](uint16_t set) {
      const uint32_t count =
          std::min<uint32_t>(q6isp::AFTileSection(*stats).tileCount[set], kAFWindows);
      return tensorFocusLensPositionAFTiles(set, TileBanks(), kAFTileValuesPerStep, windowWeight,
                                            count, scanPos, positions, p, &matrixDebug, true,
                                            m.faceTiles);
    };
    const uint16_t faces = tiles(1);
    // In median mode a flagged default does not count against the face result, so a position in
    // range is accepted below.
    if (matrixDefaultPositionUsed != 0 && p.bestPosSelectMode == kAFTensorMedian) {
      matrixDefaultPositionUsed = 0;
    }
    if (matrixDefaultPositionUsed == 0 && Decided(faces)) return faces;
    return tiles(0);
  }
  // The cast below views filterScore as the structure, which holds only while the two have the
  // same size.
  static_assert(sizeof(sFilterBankScanPosAFScores) == sizeof filterScore);
  const auto& single = *reinterpret_cast<const sFilterBankScanPosAFScores*>(filterScore);
  const uint16_t position = tensorSingleWinFocusLensPos(single, scanPos, positions, p, &matrixDebug,
                                                        m.adaptive, m.faceTiles);
  if (Decided(position) && matrixDefaultPositionUsed == 0) return position;
  uint8_t weights[kAFWindows];
  ActiveWeights(weights);
  return tensorFocusLensPosition(WindowBanks(), numActiveWindows, weights, numActiveWindows,
                                 scanPos, positions, p, &matrixDebug, m.adaptive, m.faceTiles);
}

// Closes the frame by advancing the target index, writing the adaptive scan's next position and
// adding the measured one to the history. It must run once per completed step, since the next
// frame takes its index from here.
void CAFAFE::FinishScanFrame(const SingleFocusModes& m) {
  // Step 11: the next position and the position history.
  const int16_t i = curScanPositionIndex;
  targetScanPositionIndex = static_cast<int16_t>(i + 1);
  const bool jitterHolds = jitterPhase != 0;
  if (m.adaptive && scanPositionsActive != 0 && !jitterHolds && i >= 0 &&
      i + 1 < static_cast<int16_t>(kAFScanSteps)) {
    // The next position is one step along the scan direction: from 120 with step 8 and direction
    // -1 it is 112.
    scanPos[i + 1] = af::ClampLens(scanPos[i] + currentStepSize * scanDirection);
  }
  if (i < 0) {
    // A scan that has not measured yet marks its start, when the history has an entry to mark.
    if (historyCount >= 1 && historyCount - 1 < kAFScanSteps) {
      // 0xFFFF lies outside the lens range of 0 to 255, so the mark cannot be mistaken for a
      // position.
      positionHistory[historyCount - 1] = 0xFFFF;
    }
    return;
  }
  // The jitter's samples are in the history already.
  if (jitterContinued != 0 && i <= 2) return;
  if (historyCount < kAFScanSteps) positionHistory[historyCount] = scanPos[i];
  // The count goes on after the array is full, so each user of it must check the bound.
  ++historyCount;
}

// Packs the weights in the order ScoreWindowBase packs the scores, so weights[k] belongs to the
// k-th active window. With only windows 2 and 5 active, slots 0 and 1 hold their weights and the
// rest are 0.
void CAFAFE::ActiveWeights(uint8_t (&weights)[kAFWindows]) const {
  uint32_t k = 0;
  for (uint32_t w = 0; w < kAFWindows; ++w) {
    if (windowActive[w] != 0) weights[k++] = windowWeight[w];
  }
  while (k < kAFWindows) weights[k++] = 0;
}

sFilterBankMatrixAFScores CAFAFE::WindowBanks() const {
  sFilterBankMatrixAFScores banks{};
  for (size_t b = 0; b < kAFFilterBanks; ++b) banks.bank[b] = filterWindowScoreHistory[b];
  // The Quadrane input travels with the filter banks, so one structure serves both the tensor and
  // the Quadrane decision.
  banks.quadrane = windowAuxHistory[0];
  return banks;
}

sFilterBankAFTileScores CAFAFE::TileBanks() const {
  sFilterBankAFTileScores banks{};
  // The tiles use their own bank count, kBanks, rather than the windows' kAFFilterBanks.
  for (size_t b = 0; b < sFilterBankAFTileScores::kBanks; ++b) banks.bank[b] = tileScoreHistory[b];
  return banks;
}

sBlurMTileScores CAFAFE::BlurTiles() const {
  sBlurMTileScores tiles{};
  for (size_t v = 0; v < kAFBlurValues; ++v) tiles.value[v] = blurMTileHistory[v];
  return tiles;
}
