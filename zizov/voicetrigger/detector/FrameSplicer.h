// Stacks successive frames into one vector, oldest first. The first frame stands in for those
// before the start.
//
// The ring holds the span of frames that one output covers, plus the newest. An output stands for
// the frame `look_ahead` frames back, so outputs come that many frames late.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/voicetrigger/detector/WorkArea.h"

namespace keyword {

class FrameSplicer {
 public:
  /// How many frames of history an output holds.
  enum Latency : int32_t {
    kAllHistory = -1,
    /// As many frames ahead as behind.
    kCentred = -2,
    // Any value from 0 up: that many frames of history.
  };

  struct Shape {
    uint32_t frames;
    /// Of the frames pushed.
    uint32_t input_width;
    /// The elements first to end - 1 of each frame are taken; an end of 0 is the input width.
    uint32_t first = 0;
    uint32_t end = 0;
    int32_t latency = kAllHistory;
    /// Frames left out between two that are taken.
    uint32_t stride = 0;
    /// Newest frames left out of the span.
    uint32_t offset = 0;
  };

  [[nodiscard]] bool Build(const Shape& shape, WorkArea& area);
  void Reset();

  /// frames x (end - first).
  uint32_t output_size() const { return shape_.frames * width_; }

  /// Takes a frame and, once enough have come, fills `out` (output_size values) and answers true.
  bool Splice(std::span<const float> frame, std::span<float> out);

 private:
  void Push(std::span<const float> frame);
  void Pop(std::span<float> out) const;

  Shape shape_{};
  uint32_t width_ = 0;
  uint32_t history_ = 0;
  uint32_t look_ahead_ = 0;
  std::span<float> ring_;

  bool first_push_ = true;
  /// In elements: the oldest frame, which the next one replaces.
  size_t position_ = 0;
  uint32_t available_ = 0;
};

}  // namespace keyword
