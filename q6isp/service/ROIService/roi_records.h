// The records that the region-of-interest service keeps and copies: the detection node of one
// frame (faces and objects, filled by the face detectors and the AI camera), the overlay node that
// a filter posts for one display, and the saliency node of one channel. The service reads only the
// fields named in its own comments; the others are the producers' and are copied whole.
#pragma once

#include <cstddef>
#include <cstdint>

/// The kinds of node history, below 3.
enum _eROIIndex : uint32_t {
  ROI_INDEX_0 = 0,    ///< No writer; still drawn when its overlay bit is set.
  ROI_INDEX_FD = 1,   ///< Face detections: algorithm control's slave faces, the AI camera's faces.
  ROI_INDEX_DCN = 2,  ///< Face metadata of the neural face pipeline.
  kROIIndexCount = 3,
};

/// The overlay displays, below 5.
enum eDisplayID : uint32_t {
  DISPLAY_AF_WINDOWS = 0,
  DISPLAY_PDAF = 1,
  DISPLAY_FOCUS_ROI = 2,
  DISPLAY_KEYPOINTS = 3,
  DISPLAY_AE_OBJECTS = 4,
  kDisplayCount = 5,
};

/// An overlay colour, an index of the service's Y Cb Cr table; one above 45 draws as 0.
enum _eColor : int32_t { kColorBlack = 0, kColorWhite = 1, kColorCount = 46 };

/// A rectangle normalised to the frame: 0 to 1 across, origin top left.
struct _sWindowtem {
  float x, y, width, height;
};

/// A detected face.
struct _sROIItem {
  uint32_t identifier;
  _sWindowtem face;     ///< The face's rectangle; always outlined.
  _sWindowtem faceAlt;  ///< The second rectangle when the node's selector is 0.
  /// The box over the output; its x and y place the label, and it is the second rectangle when
  /// the node's selector is not 0.
  _sWindowtem overlay;
  uint8_t engaged;
  uint8_t attributesValid;
  uint8_t haveFace;  ///< Also draw the second rectangle (with the drawing flag).
  float confidence;  ///< A face below -200 is not drawn.
  float headConfidence;
  uint16_t bodyNumber;
  uint16_t level;
  float roll, pitch, yaw, depth;
  uint32_t faceColour;    ///< `_eColor` of the label and the face's rectangle.
  uint32_t secondColour;  ///< `_eColor` of the second rectangle.
  uint8_t frontal;
};
static_assert(sizeof(_sROIItem) == 96 && offsetof(_sROIItem, faceAlt) == 20 &&
              offsetof(_sROIItem, overlay) == 36 && offsetof(_sROIItem, haveFace) == 54 &&
              offsetof(_sROIItem, confidence) == 56 && offsetof(_sROIItem, faceColour) == 84 &&
              offsetof(_sROIItem, secondColour) == 88 && offsetof(_sROIItem, frontal) == 92);

/// A detected object; category 0 face, 1 body, 2 to 6 other classes.
struct _sROIItemObject {
  uint32_t identifier;
  uint32_t category;
  _sWindowtem rect;     ///< Outlined when the node's selector is 0.
  _sWindowtem overlay;  ///< The box over the output; outlined when the selector is not 0.
  uint8_t valid;
  float score;      ///< An object below -200 is not drawn.
  uint32_t colour;  ///< `_eColor`.
};
static_assert(sizeof(_sROIItemObject) == 52 && offsetof(_sROIItemObject, overlay) == 24 &&
              offsetof(_sROIItemObject, valid) == 40 && offsetof(_sROIItemObject, score) == 44 &&
              offsetof(_sROIItemObject, colour) == 48);

/// The detections of one frame, as one history keeps them.
struct _sROIInfoNode {
  static constexpr size_t kFaces = 16;
  static constexpr size_t kObjects = 10;

  uint32_t rectSelector;  ///< 0: faces' rectangle `faceAlt` and objects' `rect`; else `overlay`.
  uint32_t channel;       ///< What a reader that asks for it compares.
  uint64_t timestamp;     ///< ISP time code; strictly increasing within a history.
  uint32_t frameNumber;
  uint32_t faceCount;       ///< At most kFaces.
  uint32_t historyChannel;  ///< The history (0 to 5) the node is added to.
  uint32_t cameraOrientation;
  int32_t primaryFaceIndex;  ///< -1 without one.
  _sROIItem faces[kFaces];
  uint32_t selectedObjectIndex;
  uint32_t objectCount;  ///< At most kObjects.
  _sROIItemObject objects[kObjects];
  uint8_t valid;
};
static_assert(sizeof(_sROIInfoNode) == 2104 && offsetof(_sROIInfoNode, timestamp) == 8 &&
              offsetof(_sROIInfoNode, faceCount) == 20 &&
              offsetof(_sROIInfoNode, historyChannel) == 24 &&
              offsetof(_sROIInfoNode, faces) == 36 &&
              offsetof(_sROIInfoNode, objectCount) == 1576 &&
              offsetof(_sROIInfoNode, objects) == 1580 && offsetof(_sROIInfoNode, valid) == 2100);

/// One overlay of one display and channel (664 bytes).
struct sROIDisplayNode {
  static constexpr uint32_t kMaxEntries = 32;
  struct Entry {
    float x, y, width, height;  ///< Normalised to the frame; a zero width or height is skipped.
    int32_t colour;             ///< `_eColor`.
  };
  uint64_t timestamp;  ///< ISP time code; 0: empty.
  uint32_t frameNumber;
  uint32_t reserved12;
  uint32_t count;  ///< Entries in use; more than kMaxEntries draws kMaxEntries.
  uint32_t reserved20;
  Entry entries[kMaxEntries];
};
static_assert(sizeof(sROIDisplayNode) == 664 && offsetof(sROIDisplayNode, count) == 16 &&
              offsetof(sROIDisplayNode, entries) == 24 && sizeof(sROIDisplayNode::Entry) == 20);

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
  uint8_t saliencyValue;  ///< The AI camera writes 12.
  uint8_t map[kMaxMap];   ///< One byte a cell, rows `mapStride` apart.
};
static_assert(sizeof(sROISaliencyNode) == 5200 && offsetof(sROISaliencyNode, mapWidth) == 72 &&
              offsetof(sROISaliencyNode, mapValid) == 78 && offsetof(sROISaliencyNode, map) == 80);
