// The ROIs of one channel: the user's default AF window, the tapped window and up to ten tracked
// objects (faces, bodies, pets, saliency). The PDAF filter writes the windows, the intent, the
// category mask and the visible rectangle, and hands it the objects every frame; the scene asks
// it for up to three ROIs in priority order and the processing rectangle that encloses them.
//
// Rectangles are in sensor pixels. Object slots are sorted by category, then by size; a slot of
// type 0 ends the list.
#pragma once

#include <cstdint>

#include "q6isp/filters/PDAF/PDAFFocusTuning.h"
#include "q6isp/filters/PDAF/PDAFRecords.h"

namespace PDAF {

class ROIManager {
 public:
  static constexpr int kObjects = 10;

  struct Roi {
    uint8_t type;  ///< A `RoiType`.
    uint8_t nodeIndex[3];
    Rect rect;
    int32_t id;  ///< Identifier or score.
    uint8_t valid;
  };

  struct Object {
    uint8_t type;
    Rect rect;
    int32_t id;
    uint8_t valid;
    int32_t age;       ///< Tracking age.
    uint8_t active;    ///< Non-empty and old enough.
    uint8_t excluded;  ///< Rejected: not valid, or too small or too far out.
  };

  ROIManager();
  virtual ~ROIManager() = default;

  /// Up to `maxRois` ROIs in priority order and the processing rectangle; the number of ROIs.
  int get(const FocusTuning& tuning, int mode, const Rect& visible, int maxRois, Roi* out,
          Rect& processingRect) const;
  /// The default ROI held to the size limits within `visible`, or a 1024 × 768 box at its centre.
  Roi getDefault(const Vector2& minSize, const Vector2& maxSize, const Rect& visible) const;
  /// Takes this frame's objects, following each from its best-overlapping predecessor.
  void setObjects(int count, const Roi* rois);
  void applyObjectSizeConstraint(const FocusTuning& tuning);

  const Object& object(int slot) const { return objects[slot]; }
  int channelIndexGet() const { return channel; }
  void channelIndexSet(int index) { channel = index; }

  // Written by the PDAF filter.
  int32_t intent = 1;
  Roi defaultRoi{};
  Roi tapRoi{};
  uint32_t categoryMask = 1;
  Rect visibleRect{};
  MiniMap miniMap{};

 private:
  int TakeObjects(const FocusTuning& tuning, const Rect& visible, int maxRois, Roi* out) const;
  int Fit(const FocusTuning::RoiMode& mode, const Rect& visible, int count, Roi* rois,
          Rect& processingRect) const;
  bool Excluded(const Object& slot, const FocusTuning::Object& limits) const;

  Object objects[kObjects]{};
  int channel = 0;
};

}  // namespace PDAF
