// A window of the last few three-axis samples with their per-axis means and variances, as the
// pose recognisers judge stillness and direction from them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>

#include "base/ring.h"
#include "zizov/motion/Shared/Motion/math/TZVector.h"

namespace tz {

template <size_t kCapacity>
class TZSampleWindow {
 public:
  void push(const Vector3& sample) { samples_.PushOverwriting(sample); }
  void clear() { samples_.Clear(); }
  bool full() const { return samples_.full(); }
  bool empty() const { return samples_.empty(); }
  size_t size() const { return samples_.size(); }
  const Vector3& newest() const { return samples_.back(); }
  const Vector3& operator[](size_t index) const { return samples_[index]; }

  /// Zero for an empty window.
  Vector3 mean() const {
    Vector3 sum{};
    for (size_t i = 0; i < samples_.size(); ++i) sum = sum + samples_[i];
    return samples_.empty() ? sum : (1.0f / static_cast<float>(samples_.size())) * sum;
  }
  /// Population variance of each axis.
  Vector3 variance() const {
    const Vector3 m = mean();
    Vector3 sum{};
    for (size_t i = 0; i < samples_.size(); ++i) {
      const Vector3 d = samples_[i] - m;
      for (size_t axis = 0; axis < 3; ++axis) sum[axis] += d[axis] * d[axis];
    }
    return samples_.empty() ? sum : (1.0f / static_cast<float>(samples_.size())) * sum;
  }
  /// The largest axis variance of a full window; infinite until the window fills.
  float largestVariance() const {
    if (!full()) return std::numeric_limits<float>::infinity();
    const Vector3 v = variance();
    return std::max({v[0], v[1], v[2]});
  }

 private:
  base::Ring<Vector3, kCapacity> samples_;
};

}  // namespace tz
