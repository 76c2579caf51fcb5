/*
 * Adds to a frame's QP by a scale of 0 to 4 that grows as the measure of motion falls.
 * ForDroppable measures complexity and tracks the position in a run of droppable frames;
 * ForHierarchy measures the distortion of top-layer frames. Both keep the scale in QpScale_, where
 * it outlives the call: what is chosen at the start of a run or at a base frame serves the frames
 * after it. SetLayer has to come before ForHierarchy, which reads the layer ids.
 */
#include "cendro2/ratecontrol/LayerModulation.h"

#include <algorithm>
#include <span>

#include "base/arithmetic.h"

namespace cendro {
namespace {

constexpr uint16_t kTopLayer = 3;

/// The scale is the number of these that the measure of motion stays below.
constexpr int64_t kDroppableThresholds[] = {1'000, 500, 300, 200};
constexpr int64_t kHierarchyThresholds[] = {3'200, 2'800, 2'400, 2'000};

// The comparison is strict: among the droppable thresholds, 400 lies below 1'000 and 500 and gives
// 2, while 500 itself gives 1.
int ScaleFor(int64_t measure, std::span<const int64_t> thresholds) {
  return std::ranges::count_if(thresholds, [=](int64_t threshold) { return measure < threshold; });
}

/// Frames far from their reference are harder, and get back a little.
std::span<const int> DroppableOffsets(uint32_t droppable_count) {
  static constexpr int kOfSeven[] = {1, 1, 0, 0, 0, -1, -1};
  static constexpr int kOfThree[] = {1, 0, -1};
  static constexpr int kFlat[] = {0};
  if (droppable_count == std::size(kOfSeven)) return kOfSeven;
  if (droppable_count == std::size(kOfThree)) return kOfThree;
  return kFlat;
}

}  // namespace

int LayerModulation::ForDroppable(int qp, const Frame& frame, uint32_t gap, float complexity) {
  const QpRequest& request = frame.request;
  MeasureDroppable(frame, gap, complexity);
  // A new scale is chosen only at an intra frame after the first, or where a run starts without
  // the hint; the rest of the run keeps it.
  const bool later_intra = request.slice_type == SliceType::kI && request.display_order > 0;
  if (later_intra || (DroppableIndex_ == 1 && !frame.info.droppableHint))
    ChooseDroppableScale(frame);
  if (DroppableIndex_ == 0) return qp;

  const std::span offsets = DroppableOffsets(frame.stream.droppableCount);
  // A gap can carry the index past the end of the table, so it is held to the last offset.
  const size_t position = std::min<size_t>(DroppableIndex_, offsets.size()) - 1;
  // At scale 2 the first of seven gets 1 + 2 = 3 and the last -1 + 2 = 1. At scale 0 the table is
  // ignored, or its negative offsets would lower the QP.
  const int offset = QpScale_ < 1 ? 0 : offsets[position] + QpScale_;
  frame.trace("Droppable P QPMOD: F (%d %d) DroppableIndex %d QpScaleOffset %d\n",
              request.encode_order, request.display_order, DroppableIndex_, offset);
  return std::min(qp + offset, frame.stream.qp.max());
}

void LayerModulation::MeasureDroppable(const Frame& frame, uint32_t gap, float complexity) {
  const int32_t whole_complexity = base::SaturateCast<int32_t>(complexity);
  if (frame.info.droppableHint && gap == 1) {
    ++DroppableIndex_;
    droppableMeasure_ = whole_complexity;
    frame.trace("Droppable P Measure (previous I): index %d curr %d\n", DroppableIndex_,
                droppableMeasure_);
    return;
  }

  const bool continues =
      frame.request.slice_type != SliceType::kI && DroppableIndex_ < frame.stream.droppableCount;
  DroppableIndex_ = continues ? DroppableIndex_ + gap : 0;

  const uint32_t blocks = frame.stream.numBlocksX4();
  const int32_t droppableMeasurePrev =
      base::DivideOrZero(blocks, blocks - frame.info.intraBlockCount + 1) * whole_complexity;
  droppableMeasure_ = droppableMeasure_ / 2 + droppableMeasurePrev / 2;
  frame.trace("Droppable P Measure (previous p): index %d curr %d, measure %d\n", DroppableIndex_,
              droppableMeasurePrev, droppableMeasure_);
}

void LayerModulation::ChooseDroppableScale(const Frame& frame) {
  QpScale_ = ScaleFor(droppableMeasure_, kDroppableThresholds);
  if (frame.stream.droppableCount == 1) QpScale_ /= 2;
  frame.trace("Droppable P QPMOD: F (%d %d) QPScaleMeasure %d, QPScale: %d\n",
              frame.request.encode_order, frame.request.display_order, droppableMeasure_, QpScale_);
}

int LayerModulation::ForHierarchy(int qp, const Frame& frame, bool hold) {
  // Must run before hierPFlag_ is set anew: until then the flag tells whether the previous frame,
  // whose distortion has just arrived, was in the top layer.
  CollectDistortion(frame);
  hierPFlag_ = picVirtualTId_ == kTopLayer;
  if (hierPFlag_) qp = RaiseTopLayer(qp, frame, hold);
  if (picTemporalId_ == 0 && picVirtualTId_ <= 1) ChooseHierarchyScale(frame, hold);
  return qp;
}

/// A frame's distortion arrives with the request for the next one.
void LayerModulation::CollectDistortion(const Frame& frame) {
  constexpr int kFirstScale = 2;
  constexpr uint32_t kFullHdWidth = 1920, kFullHdHeight = 1088, kFullHdBlocksX4 = 32'640;
  const StreamSettings& stream = frame.stream;
  const QpRequest& request = frame.request;

  if (request.display_order == 0) {
    dSSDSum_ = dSSDCount_ = 0;
    QpScale_ = kFirstScale;
  } else if (hierPFlag_) {
    const bool small = stream.width < kFullHdWidth && stream.height < kFullHdHeight;
    const uint64_t distortion = request.total_dSSD;
    // Brings small pictures to the block count that the thresholds are compared at: a distortion
    // of 1'000 over 14'400 blocks counts as 2'266. The product needs 64 bits from a distortion of
    // 131'587 up.
    dSSDSum_ +=
        small ? base::DivideOrZero(distortion * kFullHdBlocksX4, stream.numBlocksX4()) : distortion;
    ++dSSDCount_;
  }
  frame.trace("F (%d %d): total_dSSD %d picTemporalId %d picVirtualTId %d\n", request.encode_order,
              request.display_order, request.total_dSSD, picTemporalId_, picVirtualTId_);
}

/// The scale shrinks where it would lead to a very coarse QP.
int LayerModulation::RaiseTopLayer(int qp, const Frame& frame, bool hold) {
  struct Damping {
    int from_qp;
    int quarters;
  };
  constexpr Damping kDampings[] = {{40, 3}, {42, 2}, {44, 1}};

  const int full_scale = QpScale_;
  // Each test uses the scale as already damped. With QP 39, scale 4 and limits that the stream's
  // scale leaves unchanged, 43 reaches 40 and the scale drops to 3; 42 reaches 42 and it drops to
  // 2; 41 stays below 44, so the result is 41.
  for (const Damping& damping : kDampings) {
    if (qp + QpScale_ < frame.stream.qp(damping.from_qp)) break;
    QpScale_ = full_scale * damping.quarters / 4;
  }
  if (hold) QpScale_ = 0;
  frame.trace("F (%d %d): QpScale: %d\n", frame.request.encode_order, frame.request.display_order,
              QpScale_);
  return std::min(qp + QpScale_, frame.stream.qp.max());
}

// Without new samples the old scale stays. Under `hold` the sums are not cleared, so they still
// count in the next mean.
void LayerModulation::ChooseHierarchyScale(const Frame& frame, bool hold) {
  if (hold) {
    QpScale_ = 0;
  } else if (dSSDCount_ > 0) {
    const uint32_t mean = dSSDSum_ / dSSDCount_;
    droppableMeasure_ = mean;
    QpScale_ = ScaleFor(mean, kHierarchyThresholds);
    frame.trace("Hierarchical P QPMOD: F (%d %d) QPScaleMeasure %d, QpScale %d\n",
                frame.request.encode_order, frame.request.display_order, droppableMeasure_,
                QpScale_);
    dSSDSum_ = dSSDCount_ = 0;
  }
}

}  // namespace cendro
