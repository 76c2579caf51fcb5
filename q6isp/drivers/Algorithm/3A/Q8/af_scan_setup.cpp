// The one-shot scan's set-up: starting and restarting a single focus, the step sizes of a scan,
// the three-sample jitter that decides the scan direction, and the first scan position after it.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_math.h"

namespace {

constexpr int16_t kStartSteps[4] = {20, 40, 60, 5};  ///< Fine, medium, coarse, increment.
constexpr int16_t kJitterSamples = 3;

enum HostStep { kFineStep = 0, kMediumStep = 1, kCoarseStep = 2 };

int16_t HostStepSize(const q6isp::sMetaData& frame, HostStep which) {
  return static_cast<int16_t>(frame.focusScan.stepSize[which].get());
}

uint16_t FrameLensPosition(const q6isp::sMetaData& frame) { return frame.focusFrame.lensPosition; }

}  // namespace

void CAFAFE::SingleAF(bool request, bool newStats, bool searchSwitch0, bool searchSwitch2) {
  oneShotState = 4;
  singleFocusRequest = request;
  StartSingleAF(newStats, searchSwitch0, searchSwitch2);
}

void CAFAFE::RestartSingleAF(bool request, bool, bool adaptive, bool directionSearch, bool preset,
                             uint16_t count) {
  const bool presetRestart =
      preset || (adaptive && directionSearch && matrixParameters.scanStartLimit <= count);
  if (presetRestart) {
    oneShotState = 5;
    presetPosition = scanPos[0];
    jitterPhase = 0;
  } else {
    oneShotState = 1;
    matrixParameters.weightPercentile = 75;
    matrixParameters.qualityPercentile = 75;
  }
  singleFocusRequest = request;
  StartSingleAF(false, false, false);
}

void CAFAFE::ClearStepRecords() {
  stepRaiseCount = 0;
  stepFalling = 0;
  peakBracketed = 0;
  bank3Score = prevBank3Score = bank3Difference = maxBank3Score = 0;
  std::fill(std::begin(bank2Window), std::end(bank2Window), 0);
  std::fill(std::begin(bank3Window), std::end(bank3Window), 0);
  std::fill(std::begin(positionWindow), std::end(positionWindow), 0);
  newestStepDelta = olderStepDelta = 20;
  std::fill(std::begin(bankSlope), std::end(bankSlope), 0.0);
  std::fill(std::begin(prevBankSlope), std::end(prevBankSlope), 0.0);
  std::fill(std::begin(bankCurvature), std::end(bankCurvature), 0.0);
  std::fill(std::begin(prevBankCurvature), std::end(prevBankCurvature), 0.0);
  curvatureOrSlopeDrop = 0;
  peakPassed = 0;
  stepRaiseLimit = 2;
  stepPair[0] = 25;
  stepPair[1] = 13;

  blurStepSize = 20;
  blurStepRaiseCount = 0;
  blurStepFalling = 0;
  blurPeakBracketed = 0;
  blurCurvatureOrSlopeDrop = 0;
  blurPeakPassed = 0;
  std::memset(blurWindow, 0, sizeof blurWindow);
  std::fill(std::begin(blurPositionWindow), std::end(blurPositionWindow), 0);
  std::fill(std::begin(blurSlope), std::end(blurSlope), 0.0);
  std::fill(std::begin(prevBlurSlope), std::end(prevBlurSlope), 0.0);
  std::fill(std::begin(blurCurvature), std::end(blurCurvature), 0.0);
  std::fill(std::begin(prevBlurCurvature), std::end(prevBlurCurvature), 0.0);
  blurLineSlope = blurLineIntercept = blurZeroCrossing = 0.0;
  blurPair[0] = 25.0;
  blurPair[1] = 13.0;
  maxBlurV0 = 0.0;
  std::fill(std::begin(prevBlurValues), std::end(prevBlurValues), 0.0);
}

void CAFAFE::StartSingleAF(bool, bool, bool) {
  // Step 1.
  scanStartTime = IspTimeCodeGet();
  std::copy(std::begin(kStartSteps), std::end(kStartSteps), stepSizes);
  scanPositionsActive = 1;
  scanDirection = 1;
  currentStepSize = kStartSteps[0];
  curScanPositionIndex = -1;
  targetScanPositionIndex = -1;

  // Step 2: the adaptive-step and blur-step records.
  ClearStepRecords();

  // Step 3: the jitter record.
  jitterPhase = 0;
  jitterDone = startAtNearEnd = startAtFarEnd = keepDirection = 0;
  continueFromJitter = jitterContinued = 0;
  jitterStep = 20;
  jitterSteps = 20;
  jitterDirection = 1;
  jitterPositions[0] = jitterPositions[1] = 0;
  jitterStartPosition = 0;
  std::fill(std::begin(jitterSlope), std::end(jitterSlope), 0.0);
  std::fill(std::begin(jitterSecondSlope), std::end(jitterSecondSlope), 0.0);
  std::fill(std::begin(jitterVotes), std::end(jitterVotes), 0.0f);
  blurMObjectId = 0;

  // Step 4: the scan record and every history.
  bestScanPos = 0;
  ClearScanMeasurements();
  historyCount = 0;
  std::fill(std::begin(positionHistory), std::end(positionHistory), 0);
  std::fill(std::begin(weightedScoreHistory), std::end(weightedScoreHistory), 0);
  std::memset(gravityHistory, 0, sizeof gravityHistory);
  std::fill(std::begin(score), std::end(score), 0);
  std::memset(filterScore, 0, sizeof filterScore);
  ClearOptionalHistories(true);
  if (historyBuffersRequested != 0) {
    for (auto* b : windowAuxHistory) std::memset(b, 0, kWindowHistoryEntries * sizeof *b);
    for (auto* b : tileScoreHistory) std::memset(b, 0, kTileHistoryEntries * sizeof *b);
    for (auto* b : jitterTileScoreHistory) std::memset(b, 0, 3 * kAFTileValuesPerStep * sizeof *b);
    for (auto* b : jitterBlurMTileHistory) std::memset(b, 0, 3 * kAFTileValuesPerStep * sizeof *b);
    for (auto* b : scanScoreBuffers) std::memset(b, 0, 1024 * sizeof *b);
    for (auto* b : jitterBlurScoreBuffers) std::memset(b, 0, 256 * sizeof *b);
    for (auto* b : blurScoreBuffers) std::memset(b, 0, 1024 * sizeof *b);
  }

  // Step 5: one procedure at a time; the caller sets the one-shot state.
  peakTrackingState = kPTIdle;
  pdafState = 0;
  pdafInProcess = 0;
  manualState = 0;
  followState = 0;
}

void CAFAFE::InitAdaptiveStepSizeParams(const sMetaData* frame, uint32_t, bool a, bool coarseOnly) {
  // Step 1: the frame rate, and the table of the positions a step of each size reaches.
  const float frameMs = static_cast<float>(frame->focusScan.frameDuration.get()) / 256.0f;
  const float fps = af::QuotientOrZero(1000.0f, frameMs);
  const bool wide = a && !matrixParameters.bankSubsetOnly;

  // Step 2: the smallest step that still crosses the range in time.
  const float limit = wide ? 500.0f : 900.0f;
  int16_t minStep = 1;
  for (int i = 255; i >= 0; --i) {
    if (fps + (2.0f * fps + 16.0f) * static_cast<float>(i + 1) < limit) {
      minStep = static_cast<int16_t>(256 / (i + 1));
      break;
    }
  }

  // Step 3.
  const float divisor = !wide ? 10.0f : frame->focusScan.stepMode == 1 ? 7.0f : 6.0f;
  if (256.0f / divisor < static_cast<float>(minStep)) {
    minStep = base::SaturateCast<int16_t>(256.0f / divisor);
  }

  // Step 4.
  int16_t& fine = stepSizes[0];
  int16_t& medium = stepSizes[1];
  int16_t& coarse = stepSizes[2];
  if (!matrixParameters.bankSubsetOnly) {
    if (coarseOnly) {
      fine = medium = coarse = 10;
    } else {
      fine = HostStepSize(*frame, kMediumStep);
      medium = HostStepSize(*frame, kCoarseStep);
      coarse = std::max(minStep, HostStepSize(*frame, kCoarseStep));
    }
  } else {
    fine = HostStepSize(*frame, kFineStep);
    medium = HostStepSize(*frame, kMediumStep);
    coarse = std::max(minStep, HostStepSize(*frame, kCoarseStep));
  }

  // Step 5.
  stepSizes[3] = medium - fine > 5 ? static_cast<int16_t>((medium - fine) / 3) : 2;
  currentStepSize = medium;
  peakBracketed = 0;
  stepPair[0] = 25;
  stepPair[1] = 10;
  stepRaiseLimit = 2;
}

void CAFAFE::GetScanDirectionFromFocusCurve(const sMetaData* frame, uint32_t hint, bool allBanks,
                                            bool tiles, bool blur, bool useTarget) {
  jitterLensPosition = static_cast<int16_t>(FrameLensPosition(*frame));
  jitterDone = 0;
  const auto takeSample = [&](int16_t k) {
    scanIndex = k;
    if (scanScoreBuffers[3] != nullptr && scanScoreBuffers[4] != nullptr) {
      for (uint32_t j = 0; j < numActiveWindows; ++j) {
        scanScoreBuffers[3][k * numActiveWindows + j] = filterWindowScore[2][j];
        scanScoreBuffers[4][k * numActiveWindows + j] = filterWindowScore[3][j];
      }
    }
    UpdateOneShotScanData(k, allBanks, tiles);
    UpdateScanPrevMeasurement(k, allBanks);
    GetStepSizeFromFocusCurve(k);
  };

  switch (jitterPhase) {
    case 0: {
      scanIndex = 0;
      InitAdaptiveStepSizeParams(frame, hint, blur, useTarget);
      std::fill(std::begin(jitterSlope), std::end(jitterSlope), 0.0);
      std::fill(std::begin(jitterSecondSlope), std::end(jitterSecondSlope), 0.0);
      const double scale = frame->focusScan.focusScale.get();
      jitterSteps = base::SaturateCast<int16_t>(af::QuotientOrZero(25.0, scale));
      jitterStep = stepSizes[0];
      const int16_t p = jitterLensPosition;
      const int16_t d = hint == 2 ? -1 : hint == 1 ? 1 : (p >= 0 && p <= 126) ? 1 : -1;
      scanDirectionHint = jitterDirection = d;
      jitterStartPosition = static_cast<uint16_t>(p);
      jitterCount = kJitterSamples;
      if (useTarget) {
        StartScanAtEnd(frame, frame->focusScan.targetPosition > p ? 1 : -1, tiles, blur, true);
        return;
      }
      const int32_t e = p + 2 * d * jitterStep;
      if (e < 0) {
        scanPos[0] = 0;
        StartScanAtEnd(frame, 1, tiles, blur, false);
      } else if (e >= 255) {
        scanPos[0] = 255;
        StartScanAtEnd(frame, -1, tiles, blur, false);
      } else {
        takeSample(0);
        for (int k = 0; k < 2; ++k) {
          jitterPositions[k] = af::ClampLens(p + d * (k + 1) * jitterStep);
        }
        prevScanIndex = scanIndex;
        scanStartPosition = scanTargetPosition = static_cast<uint16_t>(p);
        jitterPhase = 1;
      }
      return;
    }
    case 1:  // The lens has settled at the start: sample 0 again.
      takeSample(0);
      scanTargetPosition = jitterPositions[0];
      jitterPhase = 2;
      return;
    case 2:
      takeSample(1);
      scanTargetPosition = jitterPositions[1];
      jitterPhase = 3;
      return;
    case 3:
      takeSample(2);
      VoteJitterDirection();
      DecideScanAfterJitter(frame, tiles, blur, useTarget);
      return;
    default:
      return;
  }
}

void CAFAFE::StartScanAtEnd(const sMetaData* frame, int16_t direction, bool tiles, bool blur,
                            bool useTarget) {
  scanDirection = direction;
  jitterDone = 1;
  startAtNearEnd = direction == 1;
  startAtFarEnd = direction == -1;
  keepDirection = continueFromJitter = jitterContinued = 0;
  jitterPhase = 0;
  oneShotState = 1;
  InitScanAfterJitter(frame, tiles, blur, useTarget);
}

void CAFAFE::VoteJitterDirection() {
  // Per active window, the slopes of banks 2 and 3 over the three samples, each voting with the
  // window's jitter weight.
  const double delta = jitterStep;
  const auto slopeOf = [delta](double s0, double s1, double s2) {
    const double r1 = s1 / s2;
    const double r0 = s0 / s2;
    return ((1.0 - r1) / delta + (r1 - r0) / delta) / 2.0;
  };
  for (uint32_t j = 0; j < numActiveWindows && j < kAFWindows; ++j) {
    double s[3], u[3];
    for (uint32_t k = 0; k < 3; ++k) {
      const size_t entry = k * numActiveWindows + j;
      s[k] = scanScoreBuffers[3] != nullptr ? static_cast<double>(scanScoreBuffers[3][entry]) : 0;
      u[k] = scanScoreBuffers[4] != nullptr ? static_cast<double>(scanScoreBuffers[4][entry]) : 0;
    }
    jitterSlope[j] = slopeOf(s[0], s[1], s[2]);
    jitterSecondSlope[j] = slopeOf(u[0], u[1], u[2]);
    jitterVotes[jitterSlope[j] < 0 ? 0 : 1] += jitterWindowWeight[j];
    jitterVotes[jitterSecondSlope[j] < 0 ? 2 : 3] += jitterSecondWindowWeight[j];
  }
}

void CAFAFE::DecideScanAfterJitter(const sMetaData* frame, bool tiles, bool blur, bool useTarget) {
  const int32_t p = jitterLensPosition;
  const int32_t m = 3 * currentStepSize;
  const bool falling = jitterVotes[0] > jitterVotes[1] || jitterVotes[2] > jitterVotes[3];
  const bool undecided = jitterVotes[0] == jitterVotes[1] && jitterVotes[2] == jitterVotes[3];
  int16_t d;
  if (falling) {  // Reverse.
    if (jitterDirection == 1) {
      d = m > p ? 1 : -1;
      startAtNearEnd = m > p;
    } else {
      d = p > 255 - m ? -1 : 1;
      startAtFarEnd = p > 255 - m;
    }
    keepDirection = continueFromJitter = 0;
  } else if (undecided) {
    d = p < 127 ? 1 : -1;
    startAtNearEnd = d == 1;
    startAtFarEnd = d == -1;
  } else if (jitterDirection == 1 && p > 255 - m) {  // Rising, but the far end is near.
    d = -1;
    startAtFarEnd = 1;
  } else if (jitterDirection == -1 && m > p) {
    d = 1;
    startAtNearEnd = 1;
  } else {
    d = jitterDirection;
    keepDirection = continueFromJitter = 1;
  }
  scanDirection = d;
  InitScanAfterJitter(frame, tiles, blur, useTarget);
  oneShotState = 1;
  jitterDone = 1;
  jitterPhase = 0;
}

void CAFAFE::InitScanAfterJitter(const sMetaData* frame, bool tiles, bool blur, bool useTarget) {
  const int32_t lens = FrameLensPosition(*frame);
  const int32_t target = frame->focusScan.targetPosition;
  const int32_t farStartFrom = singleFocusRequest != 0 ? 79 : 100;
  const int16_t farStep =
      HostStepSize(*frame, matrixParameters.blurScanFlag ? kMediumStep : kCoarseStep);
  if (startAtNearEnd) {
    // A start relative to the target stays within the lens range.
    scanPos[0] = useTarget ? af::ClampLens(target - 32) : 0;
    currentStepSize = useTarget ? 10 : HostStepSize(*frame, kFineStep);
  } else if (startAtFarEnd) {
    if (useTarget) {
      scanPos[0] = af::ClampLens(target + 32);
      currentStepSize = 10;
    } else {
      scanPos[0] = 255;
      currentStepSize = farStep;
      if (scanDirection == -1) SetFarStartParameters();
    }
  } else if (continueFromJitter) {
    // The three jitter samples are the scan's first three steps.
    const uint16_t first[3] = {jitterStartPosition, jitterPositions[0], jitterPositions[1]};
    std::copy(first, first + 3, scanPos);
    std::copy(first, first + 3, positionHistory);
    curScanPositionIndex = targetScanPositionIndex = 2;
    historyCount = 3;
    if (blur) currentStepSize = static_cast<int16_t>(blurStepSize);
    scanPos[3] = af::ClampLens(jitterPositions[1] + currentStepSize * scanDirection);
    jitterContinued = 1;
    if (scanDirection == -1 && lens >= farStartFrom) SetFarStartParameters();
    return;
  } else {  // Reversed at the second jitter position.
    scanPos[0] = jitterPositions[1];
    currentStepSize = lens < 128 ? HostStepSize(*frame, kFineStep) : farStep;
    if (scanDirection == -1 && lens >= farStartFrom) SetFarStartParameters();
  }
  ForgetJitterSteps(tiles, blur);
}

void CAFAFE::ForgetJitterSteps(bool tiles, bool blur) {
  jitterContinued = 0;
  for (size_t step = 0; step < 3; ++step) {
    for (auto& axis : gravityHistory) axis[step] = 0.0f;
    score[step] = 0;
    for (auto& bank : filterScore) bank[step] = 0;
  }
  const size_t windowEntries = 3 * kAFWindows;
  std::fill(windowScoreHistory, windowScoreHistory + windowEntries, 0);
  for (auto* b : filterWindowScoreHistory) {
    if (b != nullptr) std::fill(b, b + windowEntries, 0);
  }
  for (auto* b : windowAuxHistory) {
    if (b != nullptr) std::fill(b, b + windowEntries, 0);
  }
  if (tiles) {
    for (auto* b : tileScoreHistory) {
      if (b != nullptr) std::fill(b, b + 3 * kAFTileValuesPerStep, 0);
    }
  }
  if (blur) {
    InitScanAfterJitterBlurM();
    std::memset(blurWindow, 0, sizeof blurWindow);
  }
  std::fill(std::begin(bank2Window), std::end(bank2Window), 0);
  std::fill(std::begin(bank3Window), std::end(bank3Window), 0);
  std::fill(std::begin(positionWindow), std::end(positionWindow), 0);
  newestStepDelta = olderStepDelta = 20;
}

void CAFAFE::SetFarStartParameters() {
  matrixParameters.qualityPercentile = 75;
  matrixParameters.minTensorQuality = 20000.0f;
  matrixParameters.weightPercentile = 50;
  matrixParameters.bestPosSelectMode = kAFTensorMedian;
}
