// Stacks successive frames into one vector, oldest first. The first frame stands in for those
// before the start.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/voicetrigger/detector/WorkArea.h"

namespace keyword {

class FrameSplicer {
 public:
  struct Shape {
    uint32_t frames;
    /// The leading elements of each frame that are taken.
    uint32_t width;
    /// Centred on the frame that an output stands for, so outputs come late; else all history.
    bool centred;
    uint32_t stride;
    uint32_t offset;
  };

  [[nodiscard]] bool Build(const Shape& shape, WorkArea& area);
  void Reset() { position_ = frames_seen_ = 0; }

  /// Takes a frame and, unless it must wait for more, fills `out` (frames x width) and answers
  /// true.
  bool Splice(std::span<const float> frame, std::span<float> out);

 private:
  void Push(std::span<const float> frame);

  Shape shape_{};
  std::span<float> ring_;
  uint32_t look_ahead_ = 0;
  /// In elements: the oldest frame, which the next one replaces.
  size_t position_ = 0;
  uint32_t frames_seen_ = 0;
};

}  // namespace keyword
