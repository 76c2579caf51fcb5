// The detection node's configuration: a raw little-endian image of exactly 3,168 bytes, copied
// whole into the node. The built-in face configuration is generated (board174_synthetic_data.h);
// a caller's image follows the same layout. Every scale-indexed array has room for six scales and
// every anchor list for twenty anchors; the 42 network outputs are numbered by AcDetOutputIndex.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

inline constexpr uint32_t kAcDetMaxScales = 6;
inline constexpr uint32_t kAcDetMaxAnchors = 20;    ///< Per scale.
inline constexpr uint32_t kAcDetMaxForeground = 6;  ///< Foreground channels per scale.
inline constexpr uint32_t kAcDetNumClassIds = 10;   ///< Class ids 0 to 9.
inline constexpr uint32_t kAcDetMaxRollBins = 12;
inline constexpr uint32_t kAcDetMaxYawBins = 8;
inline constexpr uint32_t kAcDetMaxClassOutputs = 12;  ///< Two per split scale.
inline constexpr uint32_t kAcDetMaxObjectness = 18;    ///< Objectness outputs of all scales.
inline constexpr uint32_t kAcDetAnchorGroup = 5;       ///< Anchors sharing one angle group.
inline constexpr uint32_t kAcDetConfigSize = 3168;
inline constexpr uint32_t kAcDetVersionSize = 20;

struct AcDetNodeConfig {
  char version[kAcDetVersionSize];
  AcTensorDesc input;         ///< Height, width, channels, type, scale, zero point.
  uint32_t numClasses;        ///< Channels per anchor of an unsplit class output.
  uint32_t maxResults;        ///< 1 to 10.
  float unusedThresholds[2];  ///< Not read by the node.
  float mergeLimit;           ///< Weighted merge.
  float mergeDistanceFactor;
  float nmsThreshold;
  float crossClassThreshold;
  float smallRectOverlap;
  float smallRectAreaRatio;
  float lowMergeOverlap;
  uint32_t lowMergeGap;
  uint32_t lowMergeMinCount;
  uint32_t maxCandidates;  ///< The overflow gate's index.
  float candidateOverflowScore;
  uint32_t numScales;  ///< 1 to 6.
  uint32_t mapWidth[kAcDetMaxScales];
  uint32_t mapHeight[kAcDetMaxScales];
  float anchorOffsetX[kAcDetMaxScales];  ///< Pixels.
  float anchorOffsetY[kAcDetMaxScales];
  float anchorStride[kAcDetMaxScales];
  uint32_t numAnchors[kAcDetMaxScales];                  ///< At most 20.
  float anchorWidth[kAcDetMaxScales][kAcDetMaxAnchors];  ///< Pixels.
  float anchorHeight[kAcDetMaxScales][kAcDetMaxAnchors];
  uint32_t numForegroundChannels[kAcDetMaxScales];
  uint32_t foregroundChannel[kAcDetMaxScales][kAcDetMaxForeground];  ///< Ascending.
  float highScoreThreshold[kAcDetNumClassIds];                       ///< Per class id.
  float lowScoreThreshold[kAcDetNumClassIds];
  uint32_t classId[kAcDetMaxForeground];  ///< Per foreground channel index.
  uint32_t numRollBins;
  int32_t rollAngle[kAcDetMaxRollBins];  ///< Degrees.
  uint32_t numYawBins;
  int32_t yawAngle[kAcDetMaxYawBins];  ///< Degrees.
  uint32_t numSplitScales;             ///< Scales whose class output comes as two buffers.
  uint32_t numSecondaryChannels;       ///< Per anchor of a split scale's second class buffer.
  float outputScale[kAcDetNumOutputs];
  char outputName[kAcDetNumOutputs][kAcNameSize];
  uint32_t objectnessLevels[kAcDetMaxScales];
  uint32_t objectnessStart[kAcDetMaxScales];   ///< Index among the objectness outputs.
  float objectnessThreshold[kAcDetMaxScales];  ///< Logit.
  uint8_t enableMergeSteps;
  uint8_t reserved[3];
};
static_assert(sizeof(AcDetNodeConfig) == kAcDetConfigSize);
static_assert(
    offsetof(AcDetNodeConfig, input) == 20 && offsetof(AcDetNodeConfig, numClasses) == 44 &&
    offsetof(AcDetNodeConfig, maxResults) == 48 &&
    offsetof(AcDetNodeConfig, unusedThresholds) == 52 &&
    offsetof(AcDetNodeConfig, mergeLimit) == 60 && offsetof(AcDetNodeConfig, nmsThreshold) == 68 &&
    offsetof(AcDetNodeConfig, crossClassThreshold) == 72 &&
    offsetof(AcDetNodeConfig, smallRectOverlap) == 76 &&
    offsetof(AcDetNodeConfig, lowMergeOverlap) == 84 &&
    offsetof(AcDetNodeConfig, lowMergeGap) == 88 &&
    offsetof(AcDetNodeConfig, maxCandidates) == 96 &&
    offsetof(AcDetNodeConfig, candidateOverflowScore) == 100 &&
    offsetof(AcDetNodeConfig, numScales) == 104 && offsetof(AcDetNodeConfig, mapWidth) == 108 &&
    offsetof(AcDetNodeConfig, mapHeight) == 132 &&
    offsetof(AcDetNodeConfig, anchorOffsetX) == 156 &&
    offsetof(AcDetNodeConfig, anchorOffsetY) == 180 &&
    offsetof(AcDetNodeConfig, anchorStride) == 204 &&
    offsetof(AcDetNodeConfig, numAnchors) == 228 && offsetof(AcDetNodeConfig, anchorWidth) == 252 &&
    offsetof(AcDetNodeConfig, anchorHeight) == 732 &&
    offsetof(AcDetNodeConfig, numForegroundChannels) == 1212 &&
    offsetof(AcDetNodeConfig, foregroundChannel) == 1236 &&
    offsetof(AcDetNodeConfig, highScoreThreshold) == 1380 &&
    offsetof(AcDetNodeConfig, lowScoreThreshold) == 1420 &&
    offsetof(AcDetNodeConfig, classId) == 1460 && offsetof(AcDetNodeConfig, numRollBins) == 1484 &&
    offsetof(AcDetNodeConfig, rollAngle) == 1488 && offsetof(AcDetNodeConfig, numYawBins) == 1536 &&
    offsetof(AcDetNodeConfig, yawAngle) == 1540 &&
    offsetof(AcDetNodeConfig, numSplitScales) == 1572 &&
    offsetof(AcDetNodeConfig, numSecondaryChannels) == 1576 &&
    offsetof(AcDetNodeConfig, outputScale) == 1580 &&
    offsetof(AcDetNodeConfig, outputName) == 1748 &&
    offsetof(AcDetNodeConfig, objectnessLevels) == 3092 &&
    offsetof(AcDetNodeConfig, objectnessStart) == 3116 &&
    offsetof(AcDetNodeConfig, objectnessThreshold) == 3140 &&
    offsetof(AcDetNodeConfig, enableMergeSteps) == 3164);

/// Where each of the 42 network outputs lies (S = numSplitScales).
namespace AcDetOutputIndex {
/// Unsplit scale s: its one class output.
constexpr uint32_t Class(uint32_t s, uint32_t numSplitScales) { return s + numSplitScales; }
/// Split scale s < S: the primary (foreground) and the secondary class output.
constexpr uint32_t SplitPrimary(uint32_t s) { return 2 * s; }
constexpr uint32_t SplitSecondary(uint32_t s) { return 2 * s + 1; }
constexpr uint32_t Box(uint32_t s) { return 6 + s; }
constexpr uint32_t Roll(uint32_t s) { return 12 + s; }
constexpr uint32_t Yaw(uint32_t s) { return 18 + s; }
/// Objectness output k = objectnessStart[s] + level.
constexpr uint32_t Objectness(uint32_t k) { return 24 + k; }
}  // namespace AcDetOutputIndex

/// A map max-pooled `level` (below 18) times by two, sizes rounded up.
constexpr uint32_t AcDetPooledSize(uint32_t size, uint32_t level) {
  return static_cast<uint32_t>((uint64_t{size} + (uint64_t{1} << level) - 1) >> level);
}
