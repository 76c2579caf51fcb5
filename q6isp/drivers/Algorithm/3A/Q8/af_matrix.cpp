// The matrix focus decision: every window whose curve shows enough contrast predicts its peak,
// and the lens goes to the weighted percentile of those peaks; the matrix early-out says when
// enough window weight has passed its peak. Also the decision parameters' setters and the debug
// record's matrix fields.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "q6isp/drivers/Algorithm/3A/Q8/CAFAFE.h"

namespace {

/// A candidate word sorts by peak position, then weight, then window.
constexpr uint32_t CandidateWord(uint32_t window, uint32_t weight, uint32_t peak) {
  // Window takes bits 0 to 7, weight bits 8 to 15 and peak bits 16 to 31; window 3 with weight 20
  // and peak 120 gives 0x00781403. Window and weight must stay below 256, or they would spill into
  // the field above and disturb the sort. The three accessors below undo this packing.
  return window | weight << 8 | peak << 16;
}
constexpr uint32_t CandidateWindow(uint32_t word) { return word & 0xFF; }
constexpr uint32_t CandidateWeight(uint32_t word) { return (word >> 8) & 0xFF; }
constexpr uint32_t CandidatePeak(uint32_t word) { return word >> 16; }

}  // namespace

// Stores the values unchecked and touches only these five fields; the tensor fields of the same
// record belong to TensorModeConfigSet.
void CAFAFE::MatrixModeConfigSet(uint16_t weightPercentile, uint16_t minFallCount,
                                 uint16_t fallRatio, uint16_t minContrast,
                                 uint16_t defaultLensPosition) {
  matrixParameters.weightPercentile = weightPercentile;
  matrixParameters.minFallCount = minFallCount;
  matrixParameters.fallRatio = fallRatio;
  matrixParameters.minContrast = minContrast;
  matrixParameters.defaultLensPosition = defaultLensPosition;
}

void CAFAFE::MatrixModeConfigGet(uint16_t* weightPercentile, uint16_t* minFallCount,
                                 uint16_t* fallRatio, uint16_t* minContrast,
                                 uint16_t* defaultLensPosition) const {
  *weightPercentile = matrixParameters.weightPercentile;
  *minFallCount = matrixParameters.minFallCount;
  *fallRatio = matrixParameters.fallRatio;
  *minContrast = matrixParameters.minContrast;
  *defaultLensPosition = matrixParameters.defaultLensPosition;
}

void CAFAFE::TensorModeConfigSet(float minTensorQuality, bool altFloorEnable, float altQualityFloor,
                                 eAFTensorBestPosSelectMode bestPosSelectMode,
                                 uint16_t altFloorLimit, bool bankSubsetOnly,
                                 uint16_t scanStartLimit, const uint8_t* table, uint32_t tableCount,
                                 uint16_t qualityPercentile, bool altStepEnable, bool blurScanFlag,
                                 uint8_t blurMOverride) {
  MatrixFocusParameters& p = matrixParameters;
  p.minTensorQuality = minTensorQuality;
  p.altFloorEnable = altFloorEnable;
  p.altQualityFloor = altQualityFloor;
  p.bestPosSelectMode = bestPosSelectMode;
  p.altFloorLimit = altFloorLimit;
  p.bankSubsetOnly = bankSubsetOnly;
  p.scanStartLimit = scanStartLimit;
  // The table holds 256 entries and takes no more.
  const uint32_t n = std::min<uint32_t>(tableCount, std::size(p.tensorTable));
  p.tensorTableCount = n;
  // A null table keeps the earlier entries, and the slopes below are then derived from those with
  // the new count.
  if (table != nullptr) std::copy(table, table + n, p.tensorTable);
  // The central difference of the table as unsigned values.
  if (n >= 2) diff1d(p.tensorTable, n, p.tensorTableSlope);
  p.qualityPercentile = qualityPercentile;
  p.altStepEnable = altStepEnable;
  p.blurScanFlag = blurScanFlag;
  p.blurMOverride = blurMOverride;
}

// Copies whole arrays, however many entries the last decision used: the caller's buffers must hold
// 16 positions, weights and windows, 20 scan positions and 320 scores.
void CAFAFE::MatrixModeDebugGet(uint32_t* positions, uint8_t* weights, uint8_t* windows,
                                uint16_t* scanPositions, uint64_t* scores, uint16_t* bestPosition,
                                uint16_t* windowCount, uint16_t* positionCount) const {
  const MatrixFocusDebug& d = matrixDebug;
  std::copy(std::begin(d.candidatePosition), std::end(d.candidatePosition), positions);
  std::copy(std::begin(d.candidateWeight), std::end(d.candidateWeight), weights);
  std::copy(std::begin(d.candidateWindow), std::end(d.candidateWindow), windows);
  std::copy(std::begin(d.scanPosition), std::end(d.scanPosition), scanPositions);
  std::copy(std::begin(d.score), std::end(d.score), scores);
  *bestPosition = d.bestPosition;
  *windowCount = d.windowCount;
  *positionCount = d.positionCount;
}

// A value of -1 means that no window was chosen, either after a reset or because the last matrix
// decision fell back to a default position.
int32_t CAFAFE::MatrixModeWindowIDGet() const { return matrixWindowId; }
void CAFAFE::MatrixModeWindowIDReset() { matrixWindowId = -1; }

// Each window with enough contrast becomes a candidate word carrying its predicted peak and
// weight; the sorted words are then walked until the wanted share of weight is reached. On a
// fallback the debug record is left as it was.
uint16_t CAFAFE::matrixFocusLensPosition(const uint64_t* scores, uint32_t stride,
                                         const uint8_t* weights, uint32_t windows,
                                         const uint16_t* positions, uint32_t count,
                                         const MatrixFocusParameters& p, MatrixFocusDebug* debug) {
  matrixWindowId = -1;
  // The local arrays are sized for 16 windows and 256 steps, so larger inputs are cut here.
  windows = std::min<uint32_t>(windows, kAFWindows);
  count = std::min<uint32_t>(count, kAFScanSteps);
  const auto fallback = [&] {
    matrixDefaultPositionUsed = 1;
    // A non-negative matrixDefaultPosition takes precedence over the configured default.
    return matrixDefaultPosition >= 0 ? static_cast<uint16_t>(matrixDefaultPosition)
                                      : p.defaultLensPosition;
  };
  if (windows == 0) return fallback();

  // Steps 3 to 5: the valid windows and their candidate words.
  bool valid[kAFWindows] = {};
  uint32_t candidates[kAFWindows];
  uint32_t candidateCount = 0;
  uint32_t weightSum = 0;
  uint64_t column[kAFScanSteps];
  for (uint32_t w = 0; w < windows; ++w) {
    for (uint32_t i = 0; i < count; ++i) column[i] = scores[i * stride + w];
    if (count < 2) continue;
    const auto [low, high] = std::minmax_element(column, column + count);
    // The range must exceed minContrast percent of the maximum. With scores from 800 to 1000, 15
    // passes (20000 > 15000) but 20 does not, as equality fails. A flat or all-zero curve
    // therefore never passes, even with minContrast 0.
    valid[w] = (*high - *low) * 100 > *high * p.minContrast;
    if (!valid[w]) continue;
    weightSum += weights[w];
    const uint16_t peak = PeakPredict(column, positions, static_cast<int>(count));
    candidates[candidateCount++] = CandidateWord(w, weights[w], peak);
  }
  // Covers both no valid window and valid windows that all weigh 0. It also keeps candidateCount -
  // 1 below from wrapping around.
  if (weightSum == 0) return fallback();

  // Steps 7 and 8: the weighted percentile of the sorted candidates.
  matrixDefaultPositionUsed = 0;
  std::sort(candidates, candidates + candidateCount, [](uint32_t a, uint32_t b) { return a < b; });
  // The last candidate is the result if the loop never reaches its target, which takes a
  // percentile above 100.
  uint32_t chosen = candidateCount - 1;
  uint32_t running = 0;
  for (uint32_t i = 0; i < candidateCount; ++i) {
    running += CandidateWeight(candidates[i]);
    // Peaks 100, 120 and 180 with weights 1, 2 and 1 at percentile 50 need 200: the running sum
    // gives 100, then 300, so 120 is chosen. Multiplying both sides avoids the rounding of a
    // division.
    if (running * 100 >= weightSum * p.weightPercentile) {
      chosen = i;
      break;
    }
  }
  const uint16_t result = static_cast<uint16_t>(CandidatePeak(candidates[chosen]));
  // Must be set before FillMatrixDebug runs, which reads the chosen window from this member.
  matrixWindowId = static_cast<int32_t>(CandidateWindow(candidates[chosen]));
  if (debug != nullptr) {
    FillMatrixDebug(*debug, scores, stride, windows, positions, count, result, candidates,
                    candidateCount, valid);
  }
  return result;
}

void CAFAFE::FillMatrixDebug(MatrixFocusDebug& d, const uint64_t* scores, uint32_t stride,
                             uint32_t windows, const uint16_t* positions, uint32_t count,
                             uint16_t result, const uint32_t* candidates, uint32_t candidateCount,
                             const bool* valid) const {
  const uint32_t shown = std::min<uint32_t>(count, kAFDebugPositions);
  d.bestPosition = result;
  d.windowCount = static_cast<uint16_t>(windows);
  d.positionCount = static_cast<uint16_t>(shown);
  d.chosenWindow = static_cast<uint32_t>(matrixWindowId);
  for (uint32_t i = 0; i < kAFWindows; ++i) {
    const bool present = i < candidateCount;
    // Unused slots decode from a zero word, which looks like window 0; the valid flag tells them
    // apart.
    const uint32_t word = present ? candidates[i] : 0;
    d.candidatePosition[i] = CandidatePeak(word);
    d.candidateWeight[i] = static_cast<uint8_t>(CandidateWeight(word));
    d.candidateWindow[i] = static_cast<uint8_t>(CandidateWindow(word));
    // Indexed by candidate slot in sorted order, not by window number, so it pairs with
    // candidateWindow[i].
    d.valid[i] = present && valid[CandidateWindow(word)];
  }
  for (uint32_t i = 0; i < kAFDebugPositions; ++i) d.scanPosition[i] = i < count ? positions[i] : 0;
  uint32_t k = 0;
  for (uint32_t w = 0; w < windows; ++w) {
    // Windows are packed without padding: with 12 positions shown, position 3 of window 2 lands at
    // 2 x 12 + 3 = 27. Sixteen windows of 20 positions fill the array exactly.
    for (uint32_t i = 0; i < shown && k < kAFDebugScores; ++i)
      d.score[k++] = scores[i * stride + w];
  }
  while (k < kAFDebugScores) d.score[k++] = 0;
}

// A window votes with its weight once enough scores lie clearly below its running maximum. The
// scan may stop when the votes reach weightPercentile of the total weight, which here includes
// low-contrast windows, unlike in matrixFocusLensPosition.
bool CAFAFE::matrixFocusEarlyOut(const uint64_t* scores, uint32_t stride, const uint8_t* weights,
                                 uint32_t windows, const uint16_t*, uint32_t count,
                                 const MatrixFocusParameters& p) const {
  if (windows == 0) return true;
  windows = std::min<uint32_t>(windows, kAFWindows);
  uint32_t total = 0;
  for (uint32_t w = 0; w < windows; ++w) total += weights[w];
  const uint32_t threshold = total * p.weightPercentile;
  uint32_t voting = 0;
  for (uint32_t w = 0; w < windows; ++w) {
    uint32_t falls = 0;
    if (count > 0) {
      uint64_t reference = scores[w];
      for (uint32_t i = 1; i < count; ++i) {
        const uint64_t s = scores[i * stride + w];
        // A score equal to the maximum also restarts the count, so a plateau does not count as
        // falling.
        if (s >= reference) {
          reference = s;
          falls = 0;
        } else if (s * 64 < reference * p.fallRatio) {
          // With fallRatio 48 and a maximum of 1000, a score of 740 counts (47360 < 48000) and 760
          // does not. A score in between neither counts nor resets, so the falls need not be
          // consecutive.
          ++falls;
        }
      }
    }
    // With minFallCount 0 every window votes, even before any score exists.
    if (falls >= p.minFallCount) voting += weights[w];
  }
  // Weights 1, 2 and 1 at percentile 50 give a threshold of 200, which the middle window alone
  // meets. If all weights are 0, both sides are 0 and the answer is true.
  return voting * 100 >= threshold;
}
