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
  const bool later_intra = request.slice_type == SliceType::kI && request.display_order > 0;
  if (later_intra || (droppable_index_ == 1 && !frame.info.droppableHint))
    ChooseDroppableScale(frame);
  if (droppable_index_ == 0) return qp;

  const std::span offsets = DroppableOffsets(frame.stream.droppableCount);
  const size_t position = std::min<size_t>(droppable_index_, offsets.size()) - 1;
  const int offset = scale_ < 1 ? 0 : offsets[position] + scale_;
  frame.trace("Droppable P QPMOD: F (%d %d) DroppableIndex %d QpScaleOffset %d\n",
              request.encode_order, request.display_order, droppable_index_, offset);
  return std::min(qp + offset, frame.stream.qp.max());
}

void LayerModulation::MeasureDroppable(const Frame& frame, uint32_t gap, float complexity) {
  const int32_t whole_complexity = base::SaturateCast<int32_t>(complexity);
  if (frame.info.droppableHint && gap == 1) {
    ++droppable_index_;
    measure_ = whole_complexity;
    frame.trace("Droppable P Measure (previous I): index %d curr %d\n", droppable_index_, measure_);
    return;
  }

  const bool continues =
      frame.request.slice_type != SliceType::kI && droppable_index_ < frame.stream.droppableCount;
  droppable_index_ = continues ? droppable_index_ + gap : 0;

  const uint32_t blocks = frame.stream.numBlocksX4();
  const int32_t current =
      base::DivideOrZero(blocks, blocks - frame.info.intraBlockCount + 1) * whole_complexity;
  measure_ = measure_ / 2 + current / 2;
  frame.trace("Droppable P Measure (previous p): index %d curr %d, measure %d\n", droppable_index_,
              current, measure_);
}

void LayerModulation::ChooseDroppableScale(const Frame& frame) {
  scale_ = ScaleFor(measure_, kDroppableThresholds);
  if (frame.stream.droppableCount == 1) scale_ /= 2;
  frame.trace("Droppable P QPMOD: F (%d %d) QPScaleMeasure %d, QPScale: %d\n",
              frame.request.encode_order, frame.request.display_order, measure_, scale_);
}

int LayerModulation::ForHierarchy(int qp, const Frame& frame, bool hold) {
  CollectDistortion(frame);
  after_top_layer_ = virtual_id_ == kTopLayer;
  if (after_top_layer_) qp = RaiseTopLayer(qp, frame, hold);
  if (temporal_id_ == 0 && virtual_id_ <= 1) ChooseHierarchyScale(frame, hold);
  return qp;
}

/// A frame's distortion arrives with the request for the next one.
void LayerModulation::CollectDistortion(const Frame& frame) {
  constexpr int kFirstScale = 2;
  constexpr uint32_t kFullHdWidth = 1920, kFullHdHeight = 1088, kFullHdBlocksX4 = 32'640;
  const StreamSettings& stream = frame.stream;
  const QpRequest& request = frame.request;

  if (request.display_order == 0) {
    distortion_sum_ = distortion_count_ = 0;
    scale_ = kFirstScale;
  } else if (after_top_layer_) {
    const bool small = stream.width < kFullHdWidth && stream.height < kFullHdHeight;
    const uint64_t distortion = request.total_dSSD;
    distortion_sum_ +=
        small ? base::DivideOrZero(distortion * kFullHdBlocksX4, stream.numBlocksX4()) : distortion;
    ++distortion_count_;
  }
  frame.trace("F (%d %d): total_dSSD %d picTemporalId %d picVirtualTId %d\n", request.encode_order,
              request.display_order, request.total_dSSD, temporal_id_, virtual_id_);
}

/// The scale shrinks where it would lead to a very coarse QP.
int LayerModulation::RaiseTopLayer(int qp, const Frame& frame, bool hold) {
  struct Damping {
    int from_qp;
    int quarters;
  };
  constexpr Damping kDampings[] = {{40, 3}, {42, 2}, {44, 1}};

  const int full_scale = scale_;
  for (const Damping& damping : kDampings) {
    if (qp + scale_ < frame.stream.qp(damping.from_qp)) break;
    scale_ = full_scale * damping.quarters / 4;
  }
  if (hold) scale_ = 0;
  frame.trace("F (%d %d): QpScale: %d\n", frame.request.encode_order, frame.request.display_order,
              scale_);
  return std::min(qp + scale_, frame.stream.qp.max());
}

void LayerModulation::ChooseHierarchyScale(const Frame& frame, bool hold) {
  if (hold) {
    scale_ = 0;
  } else if (distortion_count_ > 0) {
    const uint32_t mean = distortion_sum_ / distortion_count_;
    measure_ = mean;
    scale_ = ScaleFor(mean, kHierarchyThresholds);
    frame.trace("Hierarchical P QPMOD: F (%d %d) QPScaleMeasure %d, QpScale %d\n",
                frame.request.encode_order, frame.request.display_order, measure_, scale_);
    distortion_sum_ = distortion_count_ = 0;
  }
}

}  // namespace cendro
