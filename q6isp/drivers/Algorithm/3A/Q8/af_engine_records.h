// Records of the focus engine that its decisions share: the decision parameters that the focus
// filter sets, the debug record that every matrix and tensor decision fills for the host, the
// peak-tracking states, and the score inputs of the tensor decisions.
//
// Score matrices are position-major: the score of window w at scan position p is element
// p x stride + w. Tile rows hold 64 values a scan position: tile k of set s is element s + 4k.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr size_t kAFWindows = 16;
inline constexpr size_t kAFFilterBanks = 10;
inline constexpr size_t kAFScanSteps = 256;
inline constexpr size_t kAFPeakTrackingHistory = 65;
inline constexpr size_t kAFTileValuesPerStep = 64;
inline constexpr size_t kAFTileSets = 4;
inline constexpr size_t kAFBlurObjects = 4;
inline constexpr size_t kAFBlurValues = 4;
inline constexpr size_t kAFDebugPositions = 20;
inline constexpr size_t kAFDebugScores = 320;

/// How the tensor decisions pick the lens position among the confident windows.
enum eAFTensorBestPosSelectMode : uint32_t {
  kAFTensorBestWindow = 0,        ///< The peak of the best window.
  kAFTensorWeightPercentile = 1,  ///< `weightPercentile` of the confident windows' peaks.
  kAFTensorMedian = 2,            ///< Their 50th percentile.
};

/// The kind of a continuous search.
enum eAFPeakTrackingType : uint32_t {
  kAFPeakTrackingContrast = 0,
  kAFPeakTrackingPDAF = 2,
};

enum ePeakTrackingAFState : uint32_t {
  kPTIdle = 0,
  kPTStart = 1,
  kPTReverse = 2,
  kPTReprobe = 3,
  kPTProbe = 4,
  kPTReturnToReference = 5,
  kPTMove = 6,
  kPTRestart = 7,
  kPTEvaluate = 8,
  kPTFinalApproach = 9,
  kPTSettled = 10,
  kPTFinish = 11,
};

/// Parameters of the matrix, tensor and peak-tracking decisions. Nothing clears them per scan.
struct MatrixFocusParameters {
  uint16_t weightPercentile;  ///< 0 to 100.
  uint16_t minFallCount;
  uint16_t fallRatio;    ///< In 1/64 of the running maximum.
  uint16_t minContrast;  ///< Percent of the curve's maximum.
  uint16_t defaultLensPosition;
  float minTensorQuality;
  bool altFloorEnable;
  float altQualityFloor;
  eAFTensorBestPosSelectMode bestPosSelectMode;
  uint16_t altFloorLimit;
  bool bankSubsetOnly;
  uint16_t scanStartLimit;
  uint32_t tensorTableCount;  ///< At most 256.
  uint8_t tensorTable[256];
  float tensorTableSlope[256];
  uint16_t qualityPercentile;
  bool altStepEnable;
  bool blurScanFlag;
  uint8_t blurMOverride;
};

/// What the last matrix or tensor decision worked from; each writer fills only its own fields.
struct MatrixFocusDebug {
  uint32_t candidatePosition[kAFWindows];
  uint8_t candidateWeight[kAFWindows];
  uint8_t candidateWindow[kAFWindows];
  uint16_t scanPosition[kAFDebugPositions];
  uint64_t score[kAFDebugScores];  ///< Window after window, min(positions, 20) each.
  uint16_t bestPosition;
  uint16_t windowCount;
  uint16_t positionCount;
  uint32_t chosenWindow;
  uint8_t valid[kAFWindows];
  uint32_t singleWindowMarker;  ///< 0 multi-window, 1 single-window scan, 2 peak tracking.
  uint64_t bankQuality[kAFFilterBanks][kAFWindows];
  uint32_t bestBank[kAFWindows];
  uint8_t bankEarlyOut[kAFFilterBanks];
  uint8_t bankFallCount[kAFFilterBanks];
  uint64_t earlyOutThreshold[kAFFilterBanks];
  double blurQuality[3][kAFWindows];  ///< Curves A, B and the flipped difference D.
  uint8_t blurEarlyOut[2];
  uint8_t blurFallCount[2];
  double blurEarlyOutThreshold[2];
};

/// Ten per-bank window-score matrices, and the 32-bit matrix of the Quadrane decision.
struct sFilterBankMatrixAFScores {
  const uint64_t* bank[kAFFilterBanks];
  const uint32_t* quadrane;
};

/// Six per-bank tile-score arrays, 64 values a scan position.
struct sFilterBankAFTileScores {
  static constexpr size_t kBanks = 6;
  const uint64_t* bank[kBanks];
};

/// The four blur-metric tile arrays, 64 values a scan position: curve A is the first, B the
/// second, D the fourth minus the third.
struct sBlurMTileScores {
  const double* value[kAFBlurValues];
};

/// One window's ten bank curves over a scan.
struct sFilterBankScanPosAFScores {
  uint64_t bank[kAFFilterBanks][kAFScanSteps];
};

/// One window's ten bank curves over the peak-tracking history.
struct sFilterBankHillTrackAFScoresPerFilter {
  uint64_t bank[kAFFilterBanks][kAFPeakTrackingHistory];
};
