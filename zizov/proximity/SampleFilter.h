// The three-sample median filter of presence detection, with the rise of its last inputs.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace proximity {

class SampleFilter {
 public:
  void Reset() { *this = SampleFilter{}; }

  /// Takes one input and answers the filtered value.
  float Take(float input) {
    const float previous = At(0);
    const float before = At(1);
    ring_[count_ % kSize] = input;
    ++count_;
    const float rise_now = input - previous;
    const float rise_before = previous - before;
    if (rise_now > 0 && rise_before > 0) {
      rise_ = rise_now + rise_before;
      base_ = before;
    } else if (rise_now > 0) {
      rise_ = rise_now;
      base_ = previous;
    } else if (rise_before > 0) {
      rise_ = rise_before;
      base_ = before;
    } else {
      rise_ = 0;
      base_ = 0;
    }
    // It starts as if one input of 0 had come.
    if (count_ == 1) return (0 + input) / 2;
    return std::max(std::min(input, previous), std::min(std::max(input, previous), before));
  }

  float rise() const { return rise_; }
  /// The input that the rise started from.
  float rise_base() const { return base_; }

 private:
  static constexpr uint32_t kSize = 8;

  /// The input `back` places before the next one; the cleared ring answers 0.
  float At(uint32_t back) const { return ring_[(count_ + kSize - 1 - back) % kSize]; }

  std::array<float, kSize> ring_{};
  uint32_t count_ = 0;
  float rise_ = 0;
  float base_ = 0;
};

}  // namespace proximity
