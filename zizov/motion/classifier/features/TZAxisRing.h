// A ring of the newest samples of one signal, with its mean and population variance computed on
// demand after a push. The variance is 0 while fewer than three samples are held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/ring.h"

namespace tz {

struct TZRingStatistics {
  float mean = 0;
  float variance = 0;
};

template <size_t kCapacity>
class TZStatisticsRing {
 public:
  static constexpr size_t capacity() { return kCapacity; }
  size_t size() const { return ring_.size(); }
  bool full() const { return ring_.full(); }
  /// Index 0 is the oldest sample.
  float operator[](size_t index) const { return ring_[index]; }
  float newest(size_t back = 0) const { return ring_[ring_.size() - 1 - back]; }

  void push(float sample) {
    ring_.PushOverwriting(sample);
    dirty_ = true;
  }
  void clear() {
    ring_.Clear();
    dirty_ = true;
  }

  /// Over the whole ring.
  TZRingStatistics statistics() {
    if (dirty_) {
      cached_ = Measure(0, ring_.size(), false);
      dirty_ = false;
    }
    return cached_;
  }

  /// Over the newest `count` samples, both with weight 1 / count; nothing when fewer are held.
  bool newestStatistics(size_t count, TZRingStatistics& out) const {
    if (count == 0 || ring_.size() < count) return false;
    out = Measure(ring_.size() - count, count, true);
    return true;
  }

  /// The samples oldest first into `out`, which must hold size() of them.
  void copyOldestFirst(std::span<float> out) const {
    for (size_t i = 0; i < ring_.size() && i < out.size(); ++i) out[i] = ring_[i];
  }

 private:
  TZRingStatistics Measure(size_t first, size_t count, bool any_count) const {
    TZRingStatistics result;
    if (count == 0) return result;
    float sum = 0;
    for (size_t i = 0; i < count; ++i) sum += ring_[first + i];
    result.mean = sum / static_cast<float>(count);
    if (!any_count && count < 3) return result;
    float squares = 0;
    for (size_t i = 0; i < count; ++i) {
      const float d = ring_[first + i] - result.mean;
      squares += d * d;
    }
    result.variance = squares / static_cast<float>(count);
    return result;
  }

  base::Ring<float, kCapacity> ring_;
  TZRingStatistics cached_;
  bool dirty_ = true;
};

inline constexpr size_t kAxisRingCapacity = 256;
using TZAxisRing = TZStatisticsRing<kAxisRingCapacity>;

/// Three axis rings at one rate, with the time of the newest sample.
struct TZSampleBuffer {
  uint64_t newest_time_us = 0;
  uint32_t rate_hz = 0;
  TZAxisRing x, y, z;

  size_t size() const { return x.size(); }
  void push(float ax, float ay, float az) {
    x.push(ax);
    y.push(ay);
    z.push(az);
  }
};

}  // namespace tz
