// Raises the QP of frames that nothing refers to, the more so the stiller the scene: droppable P
// frames of a high frame rate, and the top layer of a hierarchy.
#pragma once

#include <cstdint>

#include "cendro2/ratecontrol/StreamSettings.h"
#include "cendro2/ratecontrol/Trace.h"

namespace cendro {

class LayerModulation {
 public:
  struct Frame {
    const StreamSettings& stream;
    /// With its orders counted from the last reset.
    const QpRequest& request;
    const RCFrameInfo& info;
    const Trace& trace;
  };

  void SetLayer(uint16_t temporal_id, uint16_t virtual_id) {
    picTemporalId_ = temporal_id;
    picVirtualTId_ = virtual_id;
  }

  /// `gap` is the frame periods since the frame before.
  int ForDroppable(int qp, const Frame& frame, uint32_t gap, float complexity);
  /// `hold` keeps all layers at one QP.
  int ForHierarchy(int qp, const Frame& frame, bool hold);

  int QpScale() const { return QpScale_; }

 private:
  void MeasureDroppable(const Frame& frame, uint32_t gap, float complexity);
  void ChooseDroppableScale(const Frame& frame);
  void CollectDistortion(const Frame& frame);
  int RaiseTopLayer(int qp, const Frame& frame, bool hold);
  void ChooseHierarchyScale(const Frame& frame, bool hold);

  int QpScale_ = 1;
  int32_t droppableMeasure_ = 0;
  /// Frames since the last one that may not be dropped.
  uint32_t DroppableIndex_ = 0;

  uint16_t picTemporalId_ = 0;
  uint16_t picVirtualTId_ = 0;
  bool hierPFlag_ = false;
  uint32_t dSSDSum_ = 0;
  uint32_t dSSDCount_ = 0;
};

}  // namespace cendro
