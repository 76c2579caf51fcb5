// The focus-hint block of a channel's focus state: what the focus hints watch after a scan (the
// gravity, the seven-frame histories of every AF window and their acceptable bands), the search
// positions of the next scan with their range, and the thresholds the hint tuning sets per frame.
// ChannelInitFocusHintParams puts it into its start state; nothing else here allocates.
#pragma once

#include <cstddef>
#include <cstdint>

namespace af {

inline constexpr size_t kWindows = 16;
inline constexpr size_t kHistoryFrames = 7;
inline constexpr size_t kMaxSearchPositions = 256;

/// The acceptable focus bands of every window (set once after a scan has settled).
struct FocusBands {
  uint32_t hintWindowCount;
  uint8_t hintFullGrid;
  uint64_t hintScoreHist[kWindows][kHistoryFrames];  ///< Element 0 the newest.
  float hintLevelHist[kWindows][kHistoryFrames];
  uint64_t hintScoreMean[kWindows], hintScoreStd[kWindows];
  float hintLevelMean[kWindows], hintLevelStd[kWindows];
  int64_t hintScoreLow[kWindows], hintScoreHigh[kWindows];
  float hintLevelLow[kWindows], hintLevelHigh[kWindows];
  uint64_t hintWinWeight[kWindows];
  float jitterWinWeightsA[kWindows], jitterWinWeightsB[kWindows];
  uint64_t bandScoreRatio, bandScoreHighK, bandScoreLowFrac;  ///< Percent.
  float bandLevelRatio, bandLevelHighK, bandLevelLowFrac;
  // The three blur measurements of the third hint version.
  double hintMetricAHist[kWindows][kHistoryFrames], hintMetricBHist[kWindows][kHistoryFrames],
      hintMetricCHist[kWindows][kHistoryFrames];
  double hintMetricAMean[kWindows], hintMetricAStd[kWindows];
  double hintMetricBMean[kWindows], hintMetricBStd[kWindows];
  double hintMetricCMean[kWindows], hintMetricCStd[kWindows];
  double hintMetricALow[kWindows], hintMetricAHigh[kWindows];
  double hintMetricBLow[kWindows], hintMetricBHigh[kWindows];
  double hintMetricCLow[kWindows], hintMetricCHigh[kWindows];
  double bandMetricALowK, bandMetricAHighK, bandMetricBCLowK, bandMetricBCHighK,
      bandMetricBCLowFrac;
};

/// The lens positions of the next contrast scan and how they are made.
struct SearchPlan {
  uint32_t searchPosCount;
  uint8_t searchPositions[kMaxSearchPositions];  ///< Visiting order.
  uint32_t searchPosInitCount;
  uint8_t searchPosInit[kMaxSearchPositions];  ///< As first generated, before trimming.
  uint32_t lensPosMin, lensPosMax;
  uint32_t scanRangeStart, scanRangeEnd;
  uint32_t scanStartPos;
  uint32_t scanRangeDefaultStart;
  uint8_t scanStartsAtRangeStart;
  uint8_t linearSpacing;  ///< Also enables the engine's peak prediction.
  float spacingKnee, spacingSlopeLow, spacingSlopeHigh;
  float rangeRestrictStart, rangeRestrictEnd;  ///< Fractions of 255.
  uint8_t rangeRestricted;
  uint8_t trimToPdafScanPending;
  uint16_t matrixModeParams[5];
  uint16_t tensorWindowLimit;
  float tensorThreshold, tensorScale;
  uint8_t tensorShareFlag, tensorVideoFlag, tensorPdafFlag, tensorApsFlag, tensorFrameFlag;
  uint16_t tensorLevel, tensorTuningCount;
  uint32_t tensorState;
};

/// The focus hint's own state: motion, the watch over the bands, the secondary window.
struct HintWatch {
  uint8_t hintRaised;
  uint8_t bandsValid;
  float gravity[3], prevGravity[3];
  float gravityDeltaRing[32];
  uint32_t gravityRingIndex;
  uint8_t orientationHist[8];
  uint32_t orientationHistIndex;
  uint8_t orientationClass;  ///< 0 to 5; 4 keeps the full scan range.
  float motionFactor;
  float gravityLogX[256], gravityLogY[256], gravityLogZ[256];
  uint32_t gravityLogCount;
  uint32_t gravityLogCountAtBands;
  float maxScanAngle, maxScanAngleLimit;
  float motionThreshold;
  float motionMax3, motionMin20;
  uint64_t afScanStart, afScanEnd;
  uint32_t afScanDuration;  ///< Microseconds.
  uint64_t hintCurScoreMean[kWindows], hintRefScoreMean[kWindows];
  float hintCurLevelMean[kWindows], hintRefLevelMean[kWindows];
  uint32_t stableCount, stableFramesRequired;
  uint32_t settleCount, settleFrames;
  uint32_t outOfBandRun, outOfBandFramesRequired;
  uint32_t scoreSteadyRun, levelSteadyRun;
  uint32_t metricASteadyRun, metricBSteadyRun, metricCSteadyRun;
  float voteFraction;
  uint64_t voteTotal, voteOutSteady, voteScoreSteady, voteLevelSteady;
  uint64_t voteMetricAOut, voteMetricBOut, voteMetricCOut;
  uint64_t voteMetricASteady, voteMetricBSteady, voteMetricCSteady;
  float scoreSteadyPct, levelSteadyPct;
  float metricASteadyPct, metricBSteadyPct, metricCSteadyPct;
  float scoreBandWiden, levelBandWiden;
  float totalGain;
  uint16_t levelIndex, hintFrameRate;
  uint64_t focusNowWaitStart, focusNowWaitNow;
  uint32_t focusNowWaitElapsed;  ///< Microseconds.
  uint64_t hintTime;
  uint8_t roleChangeFlag;
  uint8_t hintMotionFlag;
  uint8_t secWindowPresent, secPresentPrev, secAppeared, secSizeSimilar;
  float secRingX[kHistoryFrames], secRingY[kHistoryFrames], secRingW[kHistoryFrames],
      secRingH[kHistoryFrames];
  float secMeanX, secMeanY, secMeanW, secMeanH;
  float secPrevMeanX, secPrevMeanY, secPrevMeanW, secPrevMeanH;
  float secSize, secPos, secPrevSize;
  uint32_t secSizePct;
  float secPosPct;
  double hintCurMetricAMean[kWindows], hintRefMetricAMean[kWindows];
  double hintCurMetricBMean[kWindows], hintRefMetricBMean[kWindows];
  double hintCurMetricCMean[kWindows], hintRefMetricCMean[kWindows];
  // Reported to the host only.
  double secBandWiden;
  uint32_t secFrameMult;
};

/// The whole block, as the focus state holds it.
struct FocusHintBlock {
  FocusBands bands;
  SearchPlan plan;
  HintWatch watch;
};

}  // namespace af
