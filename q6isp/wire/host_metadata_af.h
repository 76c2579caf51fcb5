// The two focus debug sections of the host's per-frame metadata, and the focus records that the
// host hands in or reads back through focus commands. The host only displays the debug sections.
//
// Section 45, `sCIspMetaDataSharedCBAFDebug`: the focus filter's hint and colour state and the
// per-filter window scores of the frame, and two blocks of the focus engine's working state (its
// own layout, `sCBAFEngineState` and `sCBAFEngineHistory`) while its history buffers exist.
// Section 61, `sCIspMetaDataSharedBlurAFDebug`: the blur-metric hint state, then the engine's
// blur-metric step record and the first 16 steps of its blur-metric histories.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/host_metadata.h"

namespace q6isp::wire {

// These records lay a fixed byte image over memory exchanged with the host, so each field's order
// and width is part of the contract. No code runs here: writers fill the fields elsewhere, and
// compile-time assertions check sizes and chosen offsets. The parameter, jitter and step records
// nest by value in the engine state, which nests with the window history in the focus section; the
// blur section embeds its own step record the same way. The counts below set the array bounds, so
// changing one moves whatever follows. Reserved tails fill each section up to the size that the
// host's section table gives.
inline constexpr size_t kAFWindowCount = 16;
// Sizes the first index of the per-filter tables. Raising it by one adds 128 bytes to the
// section's own score table and 2048 bytes to the engine history, so the fixed offsets behind them
// stop holding and the build fails.
inline constexpr size_t kAFFilterBanks = 10;
// A search can take more steps than this, so a step index has to be checked against 16 before it
// is used on the dump arrays. The scan history further down has room for 256 steps.
inline constexpr size_t kAFDumpSteps = 16;  ///< Steps of a search that the debug sections keep.
// Separate from the 16-step gravity log in the section itself; the two arrays can't share an index
// range.
inline constexpr size_t kAFGravitySamples = 65;

/// The engine's decision parameters as the debug section carries them.
struct sCBAFMatrixParameters {
  Le<uint16_t> weightPercentile;
  Le<uint16_t> minFallCount;
  Le<uint16_t> fallRatio;
  Le<uint16_t> minContrast;
  Le<uint16_t> defaultLensPosition;
  Le<float> minTensorQuality;
  uint8_t altFloorEnable;
  Le<float> altQualityFloor;
  Le<uint32_t> bestPosSelectMode;
  Le<uint16_t> altFloorLimit;
  uint8_t bankSubsetOnly;
  Le<uint16_t> scanStartLimit;
  Le<uint32_t> tensorTableCount;
  // This table and the slope table after it both have 256 places. The count is a 32-bit word and
  // its type sets no limit, so an index must be held below 256 as well as below the count.
  uint8_t tensorTable[256];
  Le<float> tensorTableSlope[256];
  Le<uint16_t> qualityPercentile;
  uint8_t altStepEnable;
  uint8_t blurScanFlag;
  uint8_t blurMOverride;
};
// The odd total shows that the compiler inserts no padding and that the record has alignment 1,
// since a larger alignment would round the size up. The fields before the table add up to 10 + 4 +
// 1 + 4 + 4 + 2 + 1 + 2 + 4 = 32 bytes.
static_assert(sizeof(sCBAFMatrixParameters) == 1317 &&
              offsetof(sCBAFMatrixParameters, tensorTable) == 32);

/// The one-shot scan's jitter record.
struct sCBAFJitterRecord {
  // The position in the array gives the meaning: 0 is done and 5 is continued. Inserting a flag
  // shifts the later ones and every field after them.
  uint8_t flags[6];  ///< Done, start at near end, start at far end, keep, continue, continued.
  Le<uint32_t> jitterPhase;
  Le<int16_t> jitterLensPosition;
  Le<int16_t> jitterStep;
  Le<int16_t> jitterSteps;
  Le<int16_t> jitterDirection;
  Le<uint16_t> presetPosition;
  Le<uint16_t> jitterStartPosition;
  Le<uint16_t> jitterPositions[2];
  // Slopes and weights are held per focus window and per metric, so the same window number indexes
  // all four arrays. The doubles start at byte 26 of the record, which is not a multiple of 8.
  Le<double> jitterSlope[kAFWindowCount];
  Le<double> jitterSecondSlope[kAFWindowCount];
  Le<float> jitterWindowWeight[kAFWindowCount];
  Le<float> jitterSecondWindowWeight[kAFWindowCount];
  /// Falling and rising votes of the first metric, then of the second.
  Le<float> votes[4];
};
// 6 flag bytes, 4 for the phase, 16 for the eight 16-bit values, 256 for the doubles, 128 for the
// weights and 16 for the votes.
static_assert(sizeof(sCBAFJitterRecord) == 426);

/// The adaptive step record of the contrast scan.
struct sCBAFStepRecord {
  Le<int16_t> stepSizes[4];  ///< Fine, medium, coarse, increment.
  Le<int16_t> scanDirection;
  Le<int16_t> currentStepSize;
  Le<int16_t> stepRaiseCount;
  uint8_t stepFalling;
  uint8_t peakBracketed;
  Le<uint16_t> stepRaiseLimit;
  Le<uint64_t> stepPair[2];
  // The scores are unsigned, so the difference in slot 2 has no sign of its own; a reader can
  // compare slots 0 and 1 to see which way the score went.
  Le<uint64_t> bank3Score[4];  ///< Last, previous, their difference, largest.
  // Three points are the fewest that give two neighbouring slopes and from them a curvature, which
  // is what the shape values below describe.
  Le<uint64_t> bank2Window[3];
  Le<uint64_t> bank3Window[3];
  Le<int16_t> positionWindow[3];
  Le<int16_t> newestStepDelta;
  Le<int16_t> olderStepDelta;
  /// Slopes of banks 2 and 3 (current, previous), then their curvatures likewise.
  Le<double> shape[8];
  uint8_t curvatureOrSlopeDrop;
  uint8_t peakPassed;
};
static_assert(sizeof(sCBAFStepRecord) == 190);

/// The focus engine's working state, a labelled layout of this firmware's own.
struct sCBAFEngineState {
  // The block's end offset less its start offset in the section: 25672 − 2364 = 23308 bytes.
  // Moving either neighbour in the section means changing this expression too.
  static constexpr size_t kBytes = 0x6448 - 0x93C;

  Le<uint64_t> scanStartTime;  ///< ISP time codes.
  Le<uint64_t> scanEndTime;
  Le<uint32_t> scanDurationUs;
  uint8_t requestByte;
  uint8_t matrixDefaultPositionUsed;
  Le<int16_t> matrixDefaultPosition;
  Le<uint32_t> matrixWindowIdList[kAFWindowCount];
  Le<float> maxScanAngle;  ///< Radians.
  // Samples of one component lie together, 65 × 4 = 260 bytes a row. Component 2, sample 10 is
  // therefore 2 × 260 + 10 × 4 = 560 bytes into the array.
  Le<float> gravity[3][kAFGravitySamples];
  Le<uint64_t> filterWeightedScore[kAFFilterBanks];
  Le<uint64_t> filterReferenceScore[kAFFilterBanks];
  sCBAFMatrixParameters parameters;
  sCBAFJitterRecord jitter;
  sCBAFStepRecord step;
  // Just 16 positions follow, so a reader has to stop at the smaller of this count and
  // `kAFDumpSteps`.
  Le<uint32_t> historyCount;
  Le<uint16_t> historyPosition[kAFDumpSteps];
  // 3001 is where the labelled fields end: 2965 + 4 for the count + 32 for the positions. Adding a
  // 32-bit field ahead of this tail means raising it to 3005; otherwise the block grows to 23312
  // bytes and the size assertion fails.
  std::byte reserved[kBytes - 3001];
};
// The parameters begin after 24 + 64 + 4 + 780 + 80 + 80 = 1032 bytes. The three nested records
// then take 1317 + 426 + 190 bytes, which puts the count at 2965, an odd offset that works because
// the records carry no alignment of their own.
static_assert(sizeof(sCBAFEngineState) == sCBAFEngineState::kBytes &&
              offsetof(sCBAFEngineState, parameters) == 1032 &&
              offsetof(sCBAFEngineState, historyCount) == 2965);

/// The first 16 steps of the engine's window histories; 0 for a window not in use.
struct sCBAFEngineHistory {
  // The step is the last index, so one window's curve is contiguous. Filter 1, window 2, step 3
  // lies at 1 × 2048 + 2 × 128 + 3 × 8 = 2328 bytes.
  Le<uint64_t> filterWindowScore[kAFFilterBanks][kAFWindowCount][kAFDumpSteps];
  Le<uint32_t> windowAux[4][kAFWindowCount][kAFDumpSteps];
};
// 10 × 16 × 16 × 8 = 20480 bytes of scores and 4 × 16 × 16 × 4 = 4096 bytes of auxiliary words.
static_assert(sizeof(sCBAFEngineHistory) == 24576);

// The section mixes places at offsets the host expects with the two engine blocks. Related hint
// values are not all adjacent: the engine state splits them, so scores and bands appear both
// before and after it. Appending to a group in the middle would move everything behind it; spare
// room exists in the reserved spans, whose length must shrink by what is taken.
struct sCIspMetaDataSharedCBAFDebug {
  static constexpr size_t kHistory = 7;  ///< Hint history positions, 0 the newest.

  std::byte reserved0[0x24];
  // The focus hint (written with the frame's hint).
  Le<uint32_t> hintWindowCount;
  uint8_t hintFullGrid;
  // 29 is hexadecimal here, byte 41 of the section. The pads and reserved spans after it are named
  // by their decimal offset.
  std::byte pad29[3];
  Le<float> gravity[3];
  Le<float> prevGravity[3];
  // The ring has 32 slots, so a slot number taken from the index after it must lie in 0 to 31.
  Le<float> gravityDeltaRing[32];
  Le<uint32_t> gravityRingIndex;
  uint8_t orientationHist[8];
  Le<uint32_t> orientationHistIndex;
  uint8_t orientationClass;
  std::byte pad213[3];
  Le<float> motionFactor;
  // The three logs are parallel: one step number selects x, y and z of the same entry, and 16 is
  // the limit whatever the log count says.
  Le<float> gravityLogX[kAFDumpSteps];
  Le<float> gravityLogY[kAFDumpSteps];
  Le<float> gravityLogZ[kAFDumpSteps];
  Le<float> maxScanAngle;
  Le<float> maxScanAngleLimit;
  Le<uint32_t> gravityLogCount;
  Le<uint64_t> bandScoreRatio;
  Le<uint64_t> bandScoreHighK;
  // Both band limits are signed, unlike the scores they sit beside, so a limit below zero can be
  // stored without wrapping. A comparison with an unsigned score needs care with the conversion.
  Le<int64_t> hintScoreLow[kAFWindowCount];
  Le<int64_t> hintScoreHigh[kAFWindowCount];
  Le<uint64_t> hintWinWeight[kAFWindowCount];
  uint8_t bandsValid;
  std::byte pad825[3];
  Le<uint32_t> stableCount;
  Le<uint32_t> settleCount;
  Le<uint32_t> zero836;  ///< Always 0.
  Le<uint32_t> outOfBandRun;
  Le<float> motionMin20;
  Le<float> motionMax3;
  Le<uint32_t> stableFramesRequired;
  Le<float> totalGain;
  Le<uint32_t> outOfBandFramesRequired;
  Le<float> voteFraction;
  // This 64-bit word starts at 868, which is not a multiple of 8. Inserting padding to align it
  // would break the offsets asserted below.
  Le<uint64_t> voteTotal;
  Le<uint64_t> voteOutSteady;
  Le<uint32_t> searchPosCount;
  Le<uint32_t> lensPosMin;
  Le<uint32_t> lensPosMax;
  Le<uint32_t> scanRangeStart;
  Le<uint32_t> scanRangeEnd;
  Le<uint32_t> scanStartPos;
  Le<uint32_t> scanRangeDefaultStart;
  uint8_t scanStartsAtRangeStart;
  // Brings the mode parameters to the even offset 914; their five words end exactly where the
  // search positions begin, at 924.
  uint8_t pad913;
  Le<uint16_t> matrixModeParams[5];
  // One byte a position limits an entry to 255, although the lens limits above are 32-bit. Entries
  // past `searchPosCount` are not part of the list, and no more than 16 fit.
  uint8_t searchPositions[kAFDumpSteps];
  uint8_t linearSpacing;
  std::byte pad941[3];
  Le<float> spacingKnee;
  Le<float> spacingSlopeLow;
  Le<float> spacingSlopeHigh;
  uint8_t hintRaised;
  uint8_t preFlashFocusFlag;
  uint8_t partnerRequest;
  uint8_t partnerPending;
  Le<uint32_t> hintReserved1;  ///< 85 from the channel's initialisation.
  uint8_t hintReserved2;
  std::byte pad965[3];
  Le<int32_t> hintReserved3;
  Le<int32_t> hintReserved4;
  Le<uint64_t> hintReserved5;
  Le<uint64_t> hintReserved6;
  uint8_t hintRetry;
  uint8_t pad993;
  Le<int16_t> hintDefocusSum;
  Le<uint32_t> hintRetryCount;
  Le<uint32_t> hintRetryLimit;
  // Runs from 1004 to 1084, where the score table must start.
  std::byte reserved1004[80];
  /// The frame's window scores per filter bank in engine order; 0 for the main window and a
  /// window not in use.
  Le<uint64_t> filterWindowScore[kAFFilterBanks][kAFWindowCount];
  // Starts at 2364, right after the 1280-byte score table, and ends at 0x6448, where the next
  // field is asserted to be.
  sCBAFEngineState engineState;
  Le<uint64_t> bandScoreLowFrac;
  Le<float> bandLevelRatio;
  Le<float> bandLevelHighK;
  Le<float> bandLevelLowFrac;
  // The window comes first and the age second, with age 0 the newest. A row is 7 × 8 = 56 bytes,
  // so the newest score of window 2 is at 0x645C + 112 = 0x64CC.
  Le<uint64_t> hintScoreHist[kAFWindowCount][kHistory];
  Le<uint64_t> hintCurScoreMean[kAFWindowCount];
  Le<uint64_t> hintRefScoreMean[kAFWindowCount];
  Le<float> scoreSteadyPct;
  // Indexed like the score history, but a row is 28 bytes because the levels are 32-bit floats.
  // The oldest level of window 3, age 6, is at 0x68E0 + 84 + 24 = 0x694C.
  Le<float> hintLevelHist[kAFWindowCount][kHistory];
  Le<float> hintCurLevelMean[kAFWindowCount];
  Le<float> hintRefLevelMean[kAFWindowCount];
  Le<float> levelSteadyPct;
  Le<uint64_t> hintScoreMean[kAFWindowCount];
  Le<uint64_t> hintScoreStd[kAFWindowCount];
  Le<float> hintLevelMean[kAFWindowCount];
  Le<float> hintLevelStd[kAFWindowCount];
  Le<float> hintLevelLow[kAFWindowCount];
  Le<float> hintLevelHigh[kAFWindowCount];
  Le<uint32_t> settleFrames;
  Le<uint32_t> scoreSteadyRun;
  Le<uint32_t> levelSteadyRun;
  Le<uint32_t> levelIndex;
  Le<uint64_t> voteScoreSteady;
  Le<uint64_t> voteLevelSteady;
  Le<float> tensorThreshold;
  Le<uint32_t> tensorState;
  Le<uint32_t> trimToPdafScanPending;
  Le<float> motionThreshold;
  Le<uint32_t> preFlashPositionsSet;
  Le<float> rangeRestrictEnd;
  Le<float> rangeRestrictStart;
  Le<uint32_t> rangeRestricted;
  // The wide start and end times are each followed by a 32-bit duration, so this group and the
  // waiting-time group after it take 20 bytes apiece, with no gap between them.
  Le<uint64_t> afScanStart;
  Le<uint64_t> afScanEnd;
  Le<uint32_t> afScanDuration;
  Le<uint64_t> focusNowWaitStart;
  Le<uint64_t> focusNowWaitNow;
  Le<uint32_t> focusNowWaitElapsed;
  Le<uint64_t> hintSkipTime;
  Le<uint32_t> hintSkipElapsed;
  Le<uint32_t> gravityLogCountAtBands;
  Le<uint32_t> hintFrameRate;
  Le<uint64_t> hintTime;
  Le<uint64_t> searchStartTime;
  Le<uint32_t> searchStartElapsed;
  Le<uint32_t> pdafDefocusValidCopy;
  std::byte reserved28088[16];
  // The colour block of the window scoring (new statistics only).
  Le<int32_t> bayer2Y[3];  ///< R, G, B; Q2.14.
  Le<float> colourWeight[6][kAFWindowCount];
  std::byte reserved28500[84];
  // Five rows here against six in the weights and percentages around it, so a row number of 5 is
  // valid there and out of bounds here.
  Le<float> channelMean[5][kAFWindowCount];
  Le<float> pixelPercent[6][kAFWindowCount];
  Le<uint32_t> normalisationFlag[kAFWindowCount];
  std::byte reserved29352[792];
  Le<uint32_t> secSizePct;
  // At 0x75C4, directly behind a 32-bit word, so this double is not on an 8-byte boundary.
  Le<double> secBandWiden;
  Le<uint32_t> secFrameMult;
  Le<uint32_t> secSizeSimilar;
  std::byte reserved30164[44];
  // Starts at 0x7600 = 30208 and takes 24576 bytes, which gives the 54784 used by the tail below.
  sCBAFEngineHistory engineHistory;
  // Follows the section table, so a larger section just lengthens the tail, while a table entry
  // smaller than 54784 cannot pass the build.
  std::byte reserved54784[kHostMetaDataSectionSize[kSectionCBAFDebug] - 54784];
};
static_assert(sizeof(sCIspMetaDataSharedCBAFDebug) == kHostMetaDataSectionSize[kSectionCBAFDebug]);
// These offsets pin the start of each group; the fields between two checked places are held by
// their declaration order alone. For example, 0x6D24 and 0x6D34 enclose four 32-bit words, so a
// new word there is caught but swapping two of them is not.
static_assert(offsetof(sCIspMetaDataSharedCBAFDebug, hintWindowCount) == 0x24 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, gravity) == 0x2C &&
              offsetof(sCIspMetaDataSharedCBAFDebug, gravityDeltaRing) == 0x44 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, gravityRingIndex) == 0xC4 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, orientationClass) == 0xD4 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, gravityLogX) == 0xDC &&
              offsetof(sCIspMetaDataSharedCBAFDebug, gravityLogZ) == 0x15C &&
              offsetof(sCIspMetaDataSharedCBAFDebug, maxScanAngle) == 0x19C &&
              offsetof(sCIspMetaDataSharedCBAFDebug, bandScoreRatio) == 0x1A8 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintScoreLow) == 0x1B8 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintScoreHigh) == 0x238 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintWinWeight) == 0x2B8 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, bandsValid) == 0x338 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, zero836) == 0x344 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, voteTotal) == 0x364 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, searchPosCount) == 0x374 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, scanStartsAtRangeStart) == 0x390 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, matrixModeParams) == 0x392 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, searchPositions) == 0x39C &&
              offsetof(sCIspMetaDataSharedCBAFDebug, linearSpacing) == 0x3AC &&
              offsetof(sCIspMetaDataSharedCBAFDebug, spacingKnee) == 0x3B0 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintRaised) == 0x3BC &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintReserved1) == 0x3C0 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintReserved3) == 0x3C8 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintReserved5) == 0x3D0 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintRetry) == 0x3E0 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintDefocusSum) == 0x3E2 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintRetryLimit) == 0x3E8 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, filterWindowScore) == 0x43C &&
              offsetof(sCIspMetaDataSharedCBAFDebug, engineState) == 0x93C &&
              offsetof(sCIspMetaDataSharedCBAFDebug, bandScoreLowFrac) == 0x6448 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, bandLevelRatio) == 0x6450 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintScoreHist) == 0x645C &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintCurScoreMean) == 0x67DC &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintRefScoreMean) == 0x685C &&
              offsetof(sCIspMetaDataSharedCBAFDebug, scoreSteadyPct) == 0x68DC &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintLevelHist) == 0x68E0 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintCurLevelMean) == 0x6AA0 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintRefLevelMean) == 0x6AE0 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, levelSteadyPct) == 0x6B20 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintScoreMean) == 0x6B24 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintScoreStd) == 0x6BA4 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintLevelMean) == 0x6C24 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintLevelStd) == 0x6C64 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintLevelLow) == 0x6CA4 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintLevelHigh) == 0x6CE4 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, settleFrames) == 0x6D24 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, voteScoreSteady) == 0x6D34 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, tensorThreshold) == 0x6D44 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, preFlashPositionsSet) == 0x6D54 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, rangeRestricted) == 0x6D60 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, afScanStart) == 0x6D64 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, afScanDuration) == 0x6D74 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, focusNowWaitStart) == 0x6D78 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, focusNowWaitElapsed) == 0x6D88 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintSkipTime) == 0x6D8C &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintSkipElapsed) == 0x6D94 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, gravityLogCountAtBands) == 0x6D98 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, hintTime) == 0x6DA0 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, searchStartTime) == 0x6DA8 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, pdafDefocusValidCopy) == 0x6DB4 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, bayer2Y) == 0x6DC8 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, colourWeight) == 0x6DD4 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, channelMean) == 0x6FA8 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, pixelPercent) == 0x70E8 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, normalisationFlag) == 0x7268 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, secSizePct) == 0x75C0 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, secBandWiden) == 0x75C4 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, secSizeSimilar) == 0x75D0 &&
              offsetof(sCIspMetaDataSharedCBAFDebug, engineHistory) == 0x7600);

/// The engine's blur-metric step record.
struct sBlurAFStepRecord {
  Le<uint16_t> blurStepSize;
  Le<int16_t> stepRaiseCount;
  uint8_t stepFalling;
  uint8_t peakBracketed;
  uint8_t curvatureOrSlopeDrop;
  uint8_t peakPassed;
  // Nine doubles: three curves with three points each.
  Le<double> window[3][3];  ///< V1, V0 and V3 − V2 at the last three steps.
  Le<int16_t> positionWindow[3];
  // Moves the doubles that follow from byte 86 to byte 88, a multiple of 8.
  std::byte pad86[2];
  // Three curves × slope and curvature × current and previous make the 12 values.
  Le<double> shape[12];  ///< Slopes and curvatures of the three curves, current and previous.
  // A line given by slope and intercept is zero at −intercept / slope: with slope −0.5 and
  // intercept 60 that is position 120. A slope of 0 gives no crossing.
  Le<double> lineSlope;
  Le<double> lineIntercept;
  Le<double> zeroCrossing;  ///< Lens position, 0 to 255.
  Le<double> pair[2];
  Le<double> largestV0;
  // Holds one object's values; the values of all four objects at earlier steps are in
  // `engineObjectHistory`.
  Le<double> previous[4];  ///< The current object's values at the previous step.
};
static_assert(sizeof(sBlurAFStepRecord) == 264);

// The hint part repeats one pattern for the metrics A, B and C: history with its current and
// reference means, then mean and deviation, then the band limits. The engine's step record and
// histories follow at 0x13F0. The metrics are doubles here, where the focus section stores integer
// scores and float levels.
struct sCIspMetaDataSharedBlurAFDebug {
  static constexpr size_t kHistory = 7;
  static constexpr size_t kObjects = 4;
  // The product of `kObjects` and 16 tiles. Raising either one means changing this number by hand.
  static constexpr size_t kTileValues = 64;  ///< Per step: four objects of up to 16 tiles.

  // With the next word it fills 8 bytes, which puts the first double at offset 8.
  Le<uint32_t> one;  ///< 1.
  Le<uint32_t> blurMActive;
  Le<double> bandMetricALowK;
  Le<double> bandMetricAHighK;
  Le<double> bandMetricBCLowK;
  Le<double> bandMetricBCHighK;
  Le<double> bandMetricBCLowFrac;
  // Window first, then age, with 7 × 8 = 56 bytes a window and 896 bytes for the metric.
  Le<double> hintMetricAHist[kAFWindowCount][kHistory];
  Le<double> hintCurMetricAMean[kAFWindowCount];
  Le<double> hintRefMetricAMean[kAFWindowCount];
  Le<double> hintMetricBHist[kAFWindowCount][kHistory];
  Le<double> hintCurMetricBMean[kAFWindowCount];
  Le<double> hintRefMetricBMean[kAFWindowCount];
  Le<double> hintMetricCHist[kAFWindowCount][kHistory];
  Le<double> hintCurMetricCMean[kAFWindowCount];
  Le<double> hintRefMetricCMean[kAFWindowCount];
  Le<double> hintMetricAMean[kAFWindowCount];
  Le<double> hintMetricAStd[kAFWindowCount];
  Le<double> hintMetricBMean[kAFWindowCount];
  Le<double> hintMetricBStd[kAFWindowCount];
  Le<double> hintMetricCMean[kAFWindowCount];
  Le<double> hintMetricCStd[kAFWindowCount];
  Le<double> hintMetricALow[kAFWindowCount];
  Le<double> hintMetricAHigh[kAFWindowCount];
  Le<double> hintMetricBLow[kAFWindowCount];
  Le<double> hintMetricBHigh[kAFWindowCount];
  Le<double> hintMetricCLow[kAFWindowCount];
  Le<double> hintMetricCHigh[kAFWindowCount];
  Le<uint32_t> metricSteadyRun[3];  ///< A, B, C.
  // Three 32-bit run counters come before, so these 64-bit votes start at 0x13BC, off an 8-byte
  // boundary. The index picks the metric in the same A, B, C order.
  Le<uint64_t> voteMetricOut[3];
  Le<uint64_t> voteMetricSteady[3];
  Le<uint32_t> hintMotionFlag;
  // The engine's blur-metric working state, a labelled layout of this firmware's own.
  sBlurAFStepRecord engineStep;
  /// The four per-step blur values of each object, for the first 16 steps.
  Le<double> engineObjectHistory[4][kAFDumpSteps][kObjects];
  /// The blur-metric tile values (four metrics), for the first 16 steps.
  Le<double> engineTileHistory[4][kAFDumpSteps][kTileValues];
  // 0x9CF8 is the end of the tile history, 0x1CF8 + 0x8000. A field added above has to raise this
  // number by its own size.
  std::byte reserved[kHostMetaDataSectionSize[kSectionBlurAFDebug] - 0x9CF8];
};
static_assert(sizeof(sCIspMetaDataSharedBlurAFDebug) ==
              kHostMetaDataSectionSize[kSectionBlurAFDebug]);
// Because each metric's arrays are equally large, the same spacing recurs: the histories of A, B
// and C start 0x480 bytes apart, at 0x30, 0x4B0 and 0x930.
static_assert(offsetof(sCIspMetaDataSharedBlurAFDebug, bandMetricALowK) == 0x8 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricAHist) == 0x30 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintCurMetricAMean) == 0x3B0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintRefMetricAMean) == 0x430 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricBHist) == 0x4B0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintCurMetricBMean) == 0x830 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintRefMetricBMean) == 0x8B0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricCHist) == 0x930 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintCurMetricCMean) == 0xCB0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintRefMetricCMean) == 0xD30 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricAMean) == 0xDB0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricAStd) == 0xE30 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricBMean) == 0xEB0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricCMean) == 0xFB0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricALow) == 0x10B0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricAHigh) == 0x1130 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricBLow) == 0x11B0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricCLow) == 0x12B0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMetricCHigh) == 0x1330 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, metricSteadyRun) == 0x13B0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, voteMetricOut) == 0x13BC &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, voteMetricSteady) == 0x13D4 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, hintMotionFlag) == 0x13EC &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, engineStep) == 0x13F0 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, engineObjectHistory) == 0x14F8 &&
              offsetof(sCIspMetaDataSharedBlurAFDebug, engineTileHistory) == 0x1CF8);

/// One window of a scan history that `ScanHistoryGet` returns: a score per recorded step.
struct sCIspAFWindowScoreHistory {
  // There is room for 256 steps, and the record has no step count, so a reader has to learn the
  // number of recorded steps elsewhere.
  Le<uint64_t> score[256];
  // Tells a window that was left out from one whose scores are all 0.
  uint8_t valid;  ///< The window took part in the scan.
  std::byte pad2049[3];
};
// 256 × 8 + 1 + 3 bytes. The size is a multiple of 4 but not of 8, so in the array below the
// scores of odd-numbered windows are not on 8-byte boundaries.
static_assert(sizeof(sCIspAFWindowScoreHistory) == 2052);

// Holds all 16 windows whether or not they took part, 32832 bytes in total; the window number is
// the index.
struct sCIspAFScoreHistory {
  sCIspAFWindowScoreHistory window[kAFWindowCount];
};
static_assert(sizeof(sCIspAFScoreHistory) == 16 * 2052);

/// The host's peak-tracking speeds: per speed index the step while probing and while climbing.
/// Entry 10 also caps both.
struct sFocusPeakTrackingSpeedTable {
  // Speed indices run from 0 to 10, and the last entry doubles as the cap, so shortening the table
  // would take the cap away.
  static constexpr size_t kEntries = 11;
  struct Entry {
    Le<uint32_t> initial;
    Le<uint32_t> tracking;
  };
  Entry entry[kEntries];
};
// 11 entries of two 32-bit words.
static_assert(sizeof(sFocusPeakTrackingSpeedTable) == 88);

}  // namespace q6isp::wire
