// The lens positions a contrast scan visits (codes 0 to 255). The legacy generator spaces
// `searchPosCount` positions evenly in a transformed space between the scan range's ends; the
// new-statistics generator steps through a transformed space by a step from the statistics
// configuration. Both can then be trimmed to a restricted focus range, and the new-statistics list
// to the span of the last phase-detection scan. Lists hold at most 256 positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/filters/Algorithm/AF/af_hint_state.h"

namespace af {

/// One row of the AF statistics configuration, as the generator reads it.
struct AfStatsStepRow {
  int16_t stepNumerator;
  uint32_t knee;
  float slope;
  float stepMultiplier;
};

/// Start and end (fractions of 255) of the focus-range restriction modes 0, 1 and 2.
struct RangeRestriction {
  float start, end;
};
inline constexpr RangeRestriction kRangeRestrictions[3] = {
    {0.0f, 1.0f}, {0.5f, 1.0f}, {0.0f, 0.4f}};
constexpr RangeRestriction RangeRestrictionOf(uint32_t mode) {
  return mode < 3 ? kRangeRestrictions[mode] : RangeRestriction{0.0f, 1.0f};
}

/// The scan starts at the range's low end, raised to the default start unless `fullRange` is set
/// or the device lies in orientation class 4.
void getDefaultFocusScanRange(SearchPlan& plan, uint8_t orientationClass, bool fullRange);

/// Legacy generator, then the range restriction of `restrictionMode`.
void computeAFSearchPositions(SearchPlan& plan, uint32_t restrictionMode);

/// New-statistics generator over `row` and the frame's lens-position scale, then the range
/// restriction, then (when asked and not restricted) the trim to `pdafScan`, the positions of the
/// last phase-detection scan with its signed count.
void computeNewStatsAFSearchPositions(SearchPlan& plan, const AfStatsStepRow& row, float lensScale,
                                      uint32_t restrictionMode, std::span<const uint8_t> pdafScan,
                                      int16_t pdafScanCount);

/// Keeps the part of the list between the positions closest to `a` and `b`, with two beyond each
/// end, running from a's side to b's side.
void TrimSearchPositions(SearchPlan& plan, uint32_t a, uint32_t b);

}  // namespace af

namespace af {

/// What setupSearchPositions reads besides the plan: the filter's switches, the frame's matrix
/// terms and level, the statistics configuration's row and tensor values, and the channel's flags.
struct SearchSetupInputs {
  bool newStats;
  uint8_t search0, search1;  ///< Switches 0 and 1 of the new-statistics search.
  uint32_t restrictionMode;
  AfStatsStepRow row;  ///< The row of the statistics block's configuration index.
  float lensScale;
  float matrixOffset, matrixLower, matrixUpper;
  uint16_t levelIndex;
  uint32_t frameDefaultMatrixPosition;
  uint8_t frameFlag;
  float configTensorThreshold;
  uint16_t configTensorTuningCount;
  uint16_t configDefaultMatrixPosition;
  uint32_t apsRunMode;
  uint32_t focusNowMode;
  uint8_t focusNowFlag;
  uint8_t secWindowPresent;         ///< The channel's own.
  uint8_t partnerSecWindowPresent;  ///< Channel 1's for channel 0, channel 0's for the others.
  uint8_t multiCamFocus;
  float gravityZ;
  float totalGain;
  std::span<const uint8_t> pdafScan;
  int16_t pdafScanCount;
};

/// What the engine is handed after the positions are made.
struct EngineSearchSetup {
  bool tensor;  ///< The tensor configuration below is to be set.
  float tensorThreshold;
  uint8_t tensorShareFlag;
  uint16_t tensorLevel;
  uint8_t tensorVideoFlag;
  uint16_t tensorTuningCount;
  uint16_t tensorWindowLimit;
  uint8_t tensorPdafFlag, tensorApsFlag, tensorFrameFlag;
  bool peakPrediction;
  uint8_t earlyOut[4];
  uint16_t matrix[5];
  bool setPositions;  ///< False while a new-statistics scan cannot take positions.
  bool jitterWeights;
};

/// The tensor scale and best-position selection the engine is always given.
inline constexpr float kTensorScale = 4250.0f;

/// Makes the next scan's positions and the engine's scan settings. `canSetPositions` is the
/// engine's answer whether a one-shot scan may take new positions now.
void setupSearchPositions(SearchPlan& plan, FocusBands& bands, const SearchSetupInputs& in,
                          bool canSetPositions, EngineSearchSetup& setup);

}  // namespace af
