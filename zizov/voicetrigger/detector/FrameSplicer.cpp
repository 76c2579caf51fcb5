#include "zizov/voicetrigger/detector/FrameSplicer.h"

#include <algorithm>

#include "zizov/wire/keyword_blob.h"

namespace keyword {

bool FrameSplicer::Build(const Shape& shape, WorkArea& area) {
  if (shape.frames == 0 || shape.width == 0) return false;
  const uint64_t span = shape.offset + uint64_t{shape.frames - 1} * (uint64_t{shape.stride} + 1);
  if (span > kMaxBlobSize) return false;
  shape_ = shape;
  look_ahead_ = shape.centred ? (span + 1) / 2 : 0;
  return area.Take(ring_, (span + 1) * shape.width);
}

void FrameSplicer::Push(std::span<const float> frame) {
  std::ranges::copy(frame.first(shape_.width), ring_.begin() + position_);
  position_ = (position_ + shape_.width) % ring_.size();
}

bool FrameSplicer::Splice(std::span<const float> frame, std::span<float> out) {
  const size_t copies = frames_seen_ == 0 ? ring_.size() / shape_.width : 1;
  for (size_t i = 0; i < copies; ++i) Push(frame);
  if (frames_seen_ <= look_ahead_ && ++frames_seen_ <= look_ahead_) return false;

  for (size_t i = 0; i < shape_.frames; ++i) {
    const size_t start =
        (position_ + i * (shape_.stride + size_t{1}) * shape_.width) % ring_.size();
    std::ranges::copy(ring_.subspan(start, shape_.width), out.begin() + i * shape_.width);
  }
  return true;
}

}  // namespace keyword
