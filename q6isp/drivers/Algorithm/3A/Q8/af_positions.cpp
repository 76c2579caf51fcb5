// The simpler procedures: peak-tracking start, the manual and follow positions, the continuous
// focus switch and the slave window of multi-camera focusing.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"

void CAFAFE::PeakTrackingAFStart(eAFPeakTrackingType type, bool) {
  // Step 1.
  peakTrackingState = kPTStart;
  scanStartTime = IspTimeCodeGet();

  // Step 2: the histories.
  historyCount = 0;
  std::fill(std::begin(positionHistory), std::end(positionHistory), 0);
  std::fill(std::begin(weightedScoreHistory), std::end(weightedScoreHistory), 0);
  std::memset(gravityHistory, 0, sizeof gravityHistory);
  ClearOptionalHistories(true);
  if (historyBuffersRequested != 0) {
    for (auto* b : scanScoreBuffers) std::memset(b, 0, 1024 * sizeof *b);
    for (auto* b : scanScoreBuffers4096) std::memset(b, 0, 4096 * sizeof *b);
    for (auto* b : jitterBlurScoreBuffers) std::memset(b, 0, 256 * sizeof *b);
    for (auto* b : blurScoreBuffers) std::memset(b, 0, 1024 * sizeof *b);
  }

  // Step 3: the peak-tracking records, the bank and position windows, the jitter slopes.
  std::memset(probeWindowScore, 0, sizeof probeWindowScore);
  std::memset(&probeScore, 0, sizeof probeScore);
  std::memset(filterProbeScore, 0, sizeof filterProbeScore);
  std::memset(probeSharpness, 0, sizeof probeSharpness);
  std::memset(ptHistoryPosition, 0, sizeof ptHistoryPosition);
  std::memset(ptHistoryScore, 0, sizeof ptHistoryScore);
  std::memset(ptHistoryBankScore, 0, sizeof ptHistoryBankScore);
  std::memset(ptHistoryBlur, 0, sizeof ptHistoryBlur);
  std::memset(ptHistoryGravity, 0, sizeof ptHistoryGravity);
  std::fill(std::begin(bank2Window), std::end(bank2Window), 0);
  std::fill(std::begin(bank3Window), std::end(bank3Window), 0);
  std::fill(std::begin(positionWindow), std::end(positionWindow), 0);
  curvatureOrSlopeDrop = 0;
  peakPassed = 0;
  std::fill(std::begin(jitterSlope), std::end(jitterSlope), 0.0);
  std::fill(std::begin(jitterSecondSlope), std::end(jitterSecondSlope), 0.0);
  std::fill(std::begin(jitterVotes), std::end(jitterVotes), 0.0f);

  // Step 4: one procedure at a time.
  peakTrackingType = type;
  pdafState = 0;
  pdafInProcess = 0;
  oneShotState = 0;
  manualState = 0;
  followState = 0;
  singleFocusRequest = 0;
}

void CAFAFE::ClearForPositionMove(bool clearAll) {
  historyCount = 0;
  std::fill(std::begin(positionHistory), std::end(positionHistory), 0);
  ClearOptionalHistories(clearAll);
  peakTrackingState = kPTIdle;
  pdafState = 0;
  pdafInProcess = 0;
  oneShotState = 0;
  singleFocusRequest = 0;
}

void CAFAFE::TakeReferences(bool allBanks) {
  referenceScore = weightedScore;
  if (allBanks)
    std::copy(std::begin(filterWeightedScore), std::end(filterWeightedScore), filterReferenceScore);
  referencePosition = bestScanPos;
}

void CAFAFE::ManualPositionSet(uint32_t requestId, uint16_t position, bool clearAll) {
  manualState = 1;
  manualPosition = position;
  manualRequestId = requestId;
  ClearForPositionMove(clearAll);
  followState = 0;
}

void CAFAFE::ProcessManualPosition(bool allBanks) {
  if (manualState == 1) {
    bestScanPos = manualPosition;
    manualState = 2;
  } else if (manualState == 2) {
    TakeReferences(allBanks);
    manualState = 0;
  }
}

void CAFAFE::FollowPositionSet(uint16_t position, bool clearAll) {
  followState = 1;
  followPosition = position;
  ClearForPositionMove(clearAll);
}

void CAFAFE::ProcessFollowPosition(bool allBanks) {
  if (followState == 1) {
    bestScanPos = followPosition;
    followState = 2;
  } else if (followState == 2) {
    TakeReferences(allBanks);
    followState = 3;
  }
}

void CAFAFE::EnableContinuousFocus(bool enable) {
  continuousFocusEnable = enable;
  if (!enable) {
    pdafState = 0;
    pdafInProcess = 0;
  }
}

void CAFAFE::SetSlaveWindowID(int32_t window) {
  slaveWindowId = window;
  lastSlaveWindowId = window;
}

void CAFAFE::ResetSlaveWindowID() { slaveWindowId = -1; }
