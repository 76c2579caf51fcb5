// The trace list: a ring of 32-bit words that tell when interrupts were masked and which were
// taken. It is for a debugger, and overwrites its oldest words.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/time.h"

namespace kernel {

class TraceList {
 public:
  /// Records a change of the interrupt mask, with the time since the last one.
  void AddTiming(std::span<uint32_t> ring, base::Ticks now, bool masked) {
    if (masked == last_masked_) return;
    uint64_t time = (now - last_event_).count();
    last_event_ = now;
    last_masked_ = masked;

    Append(ring, static_cast<uint32_t>(time << kTimeShift) | (masked ? kMasked : 0) | kTimingTag);
    // What does not fit follows in words whose lowest bit is clear.
    for (time >>= kWordBits - kTimeShift; time != 0; time >>= kWordBits - kContinuationShift) {
      Append(ring, static_cast<uint32_t>(time << kContinuationShift));
    }
  }

  void AddVector(std::span<uint32_t> ring, uint32_t vector) {
    Append(ring, vector << kVectorShift | kVectorTag);
  }

 private:
  static constexpr unsigned kWordBits = 32;
  static constexpr uint32_t kTimingTag = 3, kVectorTag = 7, kMasked = 8;
  static constexpr unsigned kTimeShift = 4, kVectorShift = 3, kContinuationShift = 1;

  void Append(std::span<uint32_t> ring, uint32_t word) {
    if (!ring.empty()) ring[words_written_++ % ring.size()] = word;
  }

  size_t words_written_ = 0;
  base::Ticks last_event_;
  bool last_masked_ = false;
};

}  // namespace kernel
