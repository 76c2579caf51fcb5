/*
 * The spread is recomputed from the ring in two passes on each call, so overwriting an old sample
 * leaves no running sum to repair.
 */
#include "zizov/motion/Shared/Motion/fusion/TZFieldState.h"

#include <algorithm>

namespace tz {

void TZFieldState::push(const Vector3& raw, const Vector3& calibrated) {
  raw_ = raw;
  calibrated_.PushOverwriting(calibrated);
}

Vector3 TZFieldState::variance() const {
  const size_t n = calibrated_.size();
  // One sample has no spread and none would divide by zero, so zeros here do not prove a steady
  // field.
  if (n < 2) return {};
  Vector3 mean{}, sum{};
  for (size_t i = 0; i < n; ++i) mean = mean + calibrated_[i];
  mean = (1.0f / static_cast<float>(n)) * mean;
  for (size_t i = 0; i < n; ++i) {
    const Vector3 d = calibrated_[i] - mean;
    for (size_t axis = 0; axis < 3; ++axis) sum[axis] += d[axis] * d[axis];
  }
  return (1.0f / static_cast<float>(n)) * sum;
}

float TZFieldState::largestVariance() const {
  const Vector3 v = variance();
  return std::max({v[0], v[1], v[2]});
}

void TZFieldState::setMounted(bool on, uint64_t time) {
  mounted_ = on;
  if (on) mounted_time_ = time;
}

}  // namespace tz
