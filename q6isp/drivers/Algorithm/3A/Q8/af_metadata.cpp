// The focus engine's result exports: the focus result record that the filter posts and the
// engine's fields of the host's focus section, common to every procedure, then one form per
// procedure that says which lens position the frame reports.
#include <algorithm>

#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/af_statistics.h"
#include "q6isp/filters/Algorithm/AF/sAFMetaData.h"
#include "q6isp/wire/host_metadata.h"

namespace {

// Copies the focus engine's state into two outputs, the record passed as `m` and the host's
// section, which may be null. Each procedure's form writes the host's `focusPosition` first, calls
// `GetMetaDataCommon` for the shared fields, then fills in its own position and done flag. The
// calls are not pure reads: they roll the status history forward, log positions, latch the manual
// request and clear a finished one-shot state. A second call for the same frame can therefore
// report something different.
constexpr uint16_t kNoPosition = 0xFFFF;

/// The focus activity and phase-detection flag of `GetMetaDataCommon` step 2; nothing for a
/// phase-detection state above 4.
struct Activity {
  // When false, the record keeps whatever flag and activity it already held.
  bool known;
  uint16_t pdafFlag;
  uint32_t activity;
};

}  // namespace

// Reads `stats` without a null check, so the caller tests it first. The result is 0 when no window
// is enabled.
uint32_t CAFAFE::LargestEnabledWindowWidth() const {
  uint32_t largest = 0;
  for (size_t w = 0; w < kAFWindows; ++w) {
    if (stats->afWindowEnable[w] == 0) continue;
    largest = std::max(largest, q6isp::WindowWidth(stats->afWindowSize[w]));
  }
  return largest;
}

// `m` must be non-null. Step 4 reads the flag that step 2 stores in `m`, so the two steps cannot
// be swapped.
void CAFAFE::GetMetaDataCommon(sAFMetaData* m, sCIspMetaDataSharedAF* host) {
  // Step 1: the frame's window results.
  for (size_t w = 0; w < kAFWindows; ++w) {
    m->windowScore[w] = windowScore[w];
    // The record has two bank rows: engine banks 2 and 3 become rows 0 and 1.
    m->filterWindowScore[0][w] = filterWindowScore[2][w];
    m->filterWindowScore[1][w] = filterWindowScore[3][w];
    for (size_t c = 0; c < sAFMetaData::kChannelMeans; ++c) {
      m->channelMean[c][w] = windowChannelMean[c][w];
    }
    m->windowWeight[w] = windowWeight[w];
  }
  m->firstSearchPosition = scanPos[0];
  m->valid = 1;
  if (stats != nullptr) {
    m->largestWindowWidth = LargestEnabledWindowWidth();
    m->designatedWindowIndex = static_cast<uint16_t>(stats->floatingAFWindowIndex.get());
  }

  // Step 2: the focus activity.
  Activity a{};
  if (pdafState < 2) {
    const bool approaching = peakTrackingState == kPTFinalApproach ||
                             peakTrackingState == kPTSettled || peakTrackingState == kPTFinish;
    const bool searching =
        peakTrackingState != 0 || oneShotState != 0 || manualState != 0 || followState != 0;
    // An approaching state is itself a nonzero tracking state, so it has to be tested first to
    // report 1 instead of 2.
    a = {true, 0, approaching ? 1u : searching ? 2u : 0u};
  } else if (pdafState <= 3) {
    a = pdafInProcess == 0 && continuousFocusEnable != 0 ? Activity{true, 1, 2}
                                                         : Activity{true, 0, 0};
  } else if (pdafState == 4) {
    a = {true, 0, 0};
  }
  if (a.known) {
    m->pdafFlag = a.pdafFlag;
    m->focusActivity = a.activity;
  }

  // Step 3.
  m->pdafState = pdafState;
  m->pdafInProcess = pdafInProcess;
  m->pdafResultScore = pdafResultScore;
  m->pdafResultWord = pdafResultWord;
  m->pdafResultPosition = pdafResultPosition;
  // States 1, 2 and 5 count as running. State 3 leaves this flag clear, yet step 4 still reports
  // status 1 because it accepts any nonzero state.
  const bool oneShotRunning = oneShotState == 1 || oneShotState == 2 || oneShotState == 5;
  m->oneShotFlag = oneShotRunning;
  m->peakTrackingFlag = peakTrackingState != 0;
  m->manualFlag = manualState != 0;
  m->designatedWindowScore = designatedWindowScore;

  // Step 4: the focus status.
  uint32_t status = 0;
  // The first match wins: with one-shot and peak tracking both nonzero, the status is 1.
  if (oneShotState != 0) {
    status = 1;
  } else if (peakTrackingState != 0) {
    status = peakTrackingType == kAFPeakTrackingContrast || peakTrackingType == kAFPeakTrackingPDAF
                 ? 2
                 : 3;
  } else if (m->pdafFlag != 0) {
    status = 4;
  } else if (followState != 0) {
    status = 5;
  }
  // Holds the last different status, not the last frame's: after 2, 2, 0, 0 it is still 2. It must
  // run before `focusStatus` is overwritten.
  if (status != focusStatus) previousFocusStatus = focusStatus;
  focusStatus = status;
  m->focusStatus = status;

  // Step 5.
  m->reportedManualRequestId = reportedManualRequestId;
  m->lastSlaveWindowId = lastSlaveWindowId;
  m->minusOne = -1;
  for (size_t i = 0; i < sAFMetaData::kFollowWords; ++i) m->follow[i] = followWords[i];
  m->requestByte = singleFocusRequest;

  // Step 6: the host's focus section.
  if (host == nullptr) return;
  host->weightedScore = weightedScore;
  host->bestScanPos = bestScanPos;
  host->earlyOutScoreLimit = earlyOutScoreLimit;
  host->earlyOutParam0 = earlyOutParam[0];
  host->oneShotFlag = m->oneShotFlag;
  host->peakTrackingFlag = m->peakTrackingFlag;
  host->focusMode = focusMode;
  host->weightPercentile = matrixParameters.weightPercentile;
  host->minFallCount = matrixParameters.minFallCount;
  host->fallRatio = matrixParameters.fallRatio;
  host->pdafFlag = m->pdafFlag;
  host->windowScoresValid = 1;
  // Step 2 produces 0 to 2, so this guard matters when the activity was not known and `m` still
  // holds an older value.
  if (m->focusActivity < 3) host->focusActivity = m->focusActivity;
  host->requestByte = singleFocusRequest;
  host->focusStatus = focusStatus;
  if (previousFocusStatus < 6) host->previousFocusStatus = previousFocusStatus;
  host->designatedWindowScore = designatedWindowScore;
  host->designatedWindowIndex = designatedWindowIndex;
  host->referencePosition = referencePosition;
  host->referenceScore = referenceScore;
  host->manualFlag = m->manualFlag;
  for (size_t i = 0; i < sAFMetaData::kFollowWords; ++i) host->follow[i] = followWords[i];
  host->lastSlaveWindowId = lastSlaveWindowId;
  host->engineDone = 1;
}

void CAFAFE::GetMetaData(sAFMetaData* m, sCIspMetaDataSharedAF* host, bool a, bool b) {
  m->kind = sAFMetaData::kKind;
  const bool presetDirectionSearch = a && b && oneShotState == 5;
  if (host != nullptr) {
    // A negative index means no scan position has been reached, so the host gets 0xFFFF and
    // `scanPos` is not indexed.
    host->focusPosition = presetDirectionSearch      ? scanTargetPosition
                          : curScanPositionIndex < 0 ? kNoPosition
                                                     : scanPos[curScanPositionIndex];
  }
  GetMetaDataCommon(m, host);
  // Saved before the branches below overwrite `position`, so `m` has to be the record of the
  // preceding report for this to be meaningful.
  m->previousPosition = m->position.get();
  if (presetDirectionSearch) {
    m->position = scanTargetPosition;
  } else if (scanPositionsActive != 0) {
    // A negative target index falls back to the first scan position.
    m->position = scanPos[targetScanPositionIndex < 0 ? 0 : targetScanPositionIndex];
  } else if (focusPosOverride < 256) {
    // Values below 256 are a real override; 256 and above fall through to the lens position.
    m->position = focusPosOverride;
  } else {
    m->position = bestScanPos;
  }
  // Must be read before the end of the function, where state 3 is reset to 0.
  m->afDone = oneShotState == 3;
  m->decided = oneShotState == 2;
  // While a scan is active and aims at its first position, 4 is reported instead of the true
  // state; the engine's own state is untouched.
  m->oneShotState = scanPositionsActive != 0 && targetScanPositionIndex == 0 ? 4 : oneShotState;
  // A stored reference is reported once.
  if (oneShotState == 3) oneShotState = 0;
}

void CAFAFE::GetPeakTrackingMetaData(sAFMetaData* m, sCIspMetaDataSharedAF* host) {
  m->kind = sAFMetaData::kKind;
  const bool probing = peakTrackingState == kPTProbe;
  // `prevScanIndex` stays -1 from `SetUpProbes` until the second probe is chosen, so the start of
  // a round reports its start position.
  const uint16_t hostPosition = prevScanIndex == -1 ? scanStartPosition
                                : probing           ? scanTargetPosition
                                                    : bestScanPos;
  if (host != nullptr) host->focusPosition = hostPosition;
  GetMetaDataCommon(m, host);
  m->oneShotState = oneShotState;
  m->peakTrackingState = peakTrackingState;
  m->afDone = peakTrackingState == kPTFinish;
  m->manualState = manualState;
  m->position = probing ? scanTargetPosition : bestScanPos;
  // `historyCount` is advanced by the peak tracking step, not here. Positions past the capacity
  // are dropped.
  if (peakTrackingState != kPTIdle && historyCount < kAFScanSteps) {
    positionHistory[historyCount] = hostPosition;
  }
}

void CAFAFE::GetPDAFMetaData(sAFMetaData* m, sCIspMetaDataSharedAF* host) {
  m->kind = sAFMetaData::kKind;
  // `ProcessPDAF` stores the lens position from before its move here, while `m` receives the
  // position after it.
  if (host != nullptr) host->focusPosition = pdafStartPosition;
  GetMetaDataCommon(m, host);
  m->position = bestScanPos;
  if (pdafState < 2) {
    m->afDone = 0;
  } else if (pdafState <= 3) {
    // `pdafInProcess` is set from the result's `focusStable`, so a nonzero value does mean done.
    m->afDone = pdafInProcess;
    if (historyCount < kAFScanSteps) positionHistory[historyCount] = pdafStartPosition;
  } else if (pdafState == 4) {
    m->afDone = 1;
  }
}

void CAFAFE::GetManualPositionMetaData(sAFMetaData* m, sCIspMetaDataSharedAF* host) {
  m->kind = sAFMetaData::kKind;
  // Latched before the common part, which copies it into the record.
  reportedManualRequestId = manualRequestId;
  if (host != nullptr) host->focusPosition = manualPosition;
  GetMetaDataCommon(m, host);
  m->position = bestScanPos;
  m->afDone = manualState == 2;
  m->oneShotState = oneShotState;
  m->peakTrackingState = peakTrackingState;
  m->manualState = manualState;
}
