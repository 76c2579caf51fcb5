// The region-of-interest service: per channel and kind a ring of detection nodes that the vision
// filters fill, and the overlay displays. Declared here for its callers; it is built with the
// camera services, and until then `instance` stays null (or a test image's double), which every
// caller tests first. Every operation holds the service's lock.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/filters/neighbour_services.h"
#include "vrn/core/CObject.h"

/// The kinds of node ring, below 3.
enum _eROIIndex : uint32_t {
  kROIIndexFaceDetection = 0,
  kROIIndexNeuralFaceBody = 1,  ///< The neural face and body detections.
  kROIIndexOther = 2,
};

/// The overlay displays, below 5; the exposure engine and tracker use display 4.
enum eDisplayID : uint32_t { kDisplayExposure = 4, kDisplayCount = 5 };

/// One node of the neural face and body ring.
struct _sROIInfoNode {
  static constexpr size_t kFaces = 16;
  static constexpr size_t kObjects = 10;

  uint64_t timestamp;
  uint32_t frameNumber;
  uint32_t faceCount;  ///< At most kFaces.
  uint32_t cameraOrientation;
  _sROIItem faces[kFaces];
  uint32_t selectedObjectIndex;
  uint32_t objectCount;  ///< At most kObjects.
  _sROIItemObject objects[kObjects];
};

/// The overlay node (the tracker's record).
struct sROIDisplayNode;

/// The saliency overlay of one channel (5,200 bytes).
struct sROISaliencyNode {
  static constexpr size_t kMaxRectangles = 2;
  /// Consecutive rectangles lie this many words apart; the words after a rectangle's four are the
  /// writer's.
  static constexpr size_t kRectangleWords = 11;
  static constexpr size_t kMaxMap = 5120;

  /// Rectangle i's x, y, width and height, normalised to the frame.
  const float* Rectangle(size_t i) const { return &rectangleWords[i * kRectangleWords]; }

  uint64_t timestamp;       ///< ISP time code; 0: empty.
  uint32_t rectangleCount;  ///< At most kMaxRectangles.
  float rectangleWords[kRectangleWords + 4];
  uint16_t mapWidth;
  uint16_t mapHeight;
  uint16_t mapStride;
  uint8_t mapValid;
  uint8_t reserved79;
  uint8_t map[kMaxMap];  ///< One byte a cell, rows `mapStride` apart.
};
static_assert(sizeof(sROISaliencyNode) == 5200 && offsetof(sROISaliencyNode, mapWidth) == 72 &&
              offsetof(sROISaliencyNode, mapValid) == 78 && offsetof(sROISaliencyNode, map) == 80);

class CROIService : public CObject {
 public:
  using CObject::CObject;

  /// The index of the channel's node of `kind` nearest `timestamp` (0: the newest), with the
  /// node's own time stamp; 0 when a node is found.
  int GetIndexByTs(_eROIIndex kind, uint64_t timestamp, uint64_t& index, uint64_t& foundTimestamp,
                   bool& flag, uint32_t channel);
  /// A copy of the node at `index`: 0 while the index still lies in the kind's ring for the
  /// channel, -1 otherwise.
  int GetByIndex(_eROIIndex kind, uint64_t index, _sROIInfoNode& node, uint32_t channel,
                 bool checkChannel);
  /// Copies an overlay node into the channel's (below 7) display slot.
  void DisplaySetNode(uint32_t channel, eDisplayID display, const sROIDisplayNode& node);
  void DisplayEnable(eDisplayID display, bool enable);
  /// A copy of the channel's (below 7) saliency node.
  void SaliencyGetNode(uint32_t channel, sROISaliencyNode& node);

  // What the vision filters store.

  /// Appends a copy of `node` to the history of `kind` for the node's channel; -1, and nothing
  /// stored, when the history is not empty and the node is not newer than its newest node.
  int AddROI(_eROIIndex kind, const _sROIInfoNode& node);
  /// Copies the channel's (below 6) saliency node in.
  void SaliencySetNode(uint32_t channel, const sROISaliencyNode& node);

  // The overlays' configuration, which the channel controller and the AI-camera filter write
  // directly.

  /// Bit k (0 to 7) draws region kind k; bit 8 + d draws display d.
  uint32_t overlayMask = 0;
  uint8_t overlaySecondary = 0;  ///< The drawing flag.
  /// Bit 0 the saliency overlay; bits 4-7 half its cell size; 8-19 its margin; 24-31 the aspect
  /// gate. `saliencyCorner` (low 4 bits) follows it as bits 32-39 of one 40-bit setting.
  uint32_t saliencyConfig = 0;
  uint8_t saliencyCorner = 0;

  static inline CROIService* instance = nullptr;
};
