/*
 * Keeps the latest frames in a ring and copies the wanted ones out in time order. Splice pushes
 * each frame, first repeating the very first one as history, and calls Pop once look_ahead_ more
 * have come.
 */
#include "zizov/voicetrigger/detector/FrameSplicer.h"

#include <algorithm>
#include <utility>

#include "zizov/wire/keyword_blob.h"

namespace keyword {

bool FrameSplicer::Build(const Shape& shape, WorkArea& area) {
  const uint32_t end = shape.end != 0 ? shape.end : shape.input_width;
  if (shape.frames == 0 || shape.first >= end || end > shape.input_width) return false;
  // The distance from the oldest frame taken to the newest pushed: 5 frames with stride 1 and
  // offset 2 give 2 + 4 * 2 = 10, so the ring holds 11.
  const uint64_t span = shape.offset + uint64_t{shape.frames - 1} * (uint64_t{shape.stride} + 1);
  if (span > kMaxBlobSize) return false;

  switch (shape.latency) {
    case kAllHistory:
      history_ = span;
      look_ahead_ = 0;
      break;
    case kCentred:
      // Rounded up, so that an odd span still fills the whole ring before the first output; Reset
      // need not clear it.
      history_ = look_ahead_ = (span + 1) / 2;
      break;
    default:
      if (shape.latency < 0 || static_cast<uint64_t>(shape.latency) > span) return false;
      history_ = shape.latency;
      look_ahead_ = span - shape.latency;
  }
  shape_ = shape;
  width_ = end - shape.first;
  Reset();
  return area.Take(ring_, (span + 1) * width_);
}

void FrameSplicer::Reset() {
  first_push_ = true;
  position_ = 0;
  available_ = 0;
}

bool FrameSplicer::Splice(std::span<const float> frame, std::span<float> out) {
  if (std::exchange(first_push_, false)) {
    for (uint32_t i = 0; i < history_; ++i) Push(frame);
  }
  Push(frame);
  ++available_;
  // With a look_ahead_ of 9, nine calls answer false and later ones true, as available_ drops back
  // to 9 each time.
  if (available_ != look_ahead_ + 1) return false;
  Pop(out);
  --available_;
  return true;
}

void FrameSplicer::Push(std::span<const float> frame) {
  std::ranges::copy(frame.subspan(shape_.first, width_), ring_.begin() + position_);
  // The ring is a whole number of frames long, so no frame is split at its end.
  position_ = (position_ + width_) % ring_.size();
}

/// Frame i of the output starts stride frames after the end of frame i - 1.
void FrameSplicer::Pop(std::span<float> out) const {
  size_t from = position_;
  for (uint32_t i = 0; i < shape_.frames; ++i) {
    std::ranges::copy(ring_.subspan(from, width_), out.begin() + i * width_);
    from = (from + (size_t{shape_.stride} + 1) * width_) % ring_.size();
  }
}

}  // namespace keyword
