/*
 * Integrates bias-corrected gyro samples into a rotation and judges stillness by comparing it with
 * a sparse history of itself. Each gyro sample updates the rate statistics, but only one at least
 * 30 ms after the last stored entry joins the history and can refresh the stillness. The
 * accelerometer ring is fed separately and meets the gyro path only in the full reset.
 */
#include "zizov/motion/Shared/Motion/fusion/TZGyroState.h"

#include <algorithm>
#include <cmath>

namespace tz {

void TZGyroState::reset() {
  rate_ = corrected_ = {};
  time_ = 0;
  partial_.clear();
  clearRotation();
  accelerometer_.Clear();
}

void TZGyroState::clearRotation() {
  rotation_ = {};
  history_.Clear();
  history_time_ = 0;
  stillness_ = 1.0f;
}

void TZGyroState::gyroStep(const Vector3& rate, uint64_t time) {
  corrected_ = rate - bias_;
  partial_.push(Norm(corrected_));
  // The first sample after a reset, or one whose time does not advance, adds no rotation; the
  // unsigned difference would wrap if time ran backwards.
  if (time_ != 0 && time > time_) {
    const float dt = static_cast<float>(time - time_) * 1e-6f;
    rotation_ = Normalized(Multiply(rotation_, FromRotationVector(dt * corrected_)));
  }
  rate_ = rate;
  time_ = time;
  if (history_time_ != 0 && time < history_time_ + kRotationSpacing) return;
  history_time_ = time;
  history_.PushOverwriting(rotation_);
  // Until ten rotations are stored, stillness stays at the 1 set by the last clear, so a short
  // history reads as still.
  if (!history_.full()) return;
  float smallest = 1.0f;
  for (size_t i = 0; i < history_.size(); ++i) {
    // The absolute w is compared because q and -q are the same rotation; a 10 degree turn gives
    // cos(5 degrees) = 0.9962.
    const Quaternion between = Multiply(Conjugate(history_[i]), rotation_);
    smallest = std::min(smallest, std::fabs(between.w));
  }
  stillness_ = smallest;
}

float TZGyroState::stillnessAngle() const {
  // Rounding can push w just above 1, where acos would give NaN.
  return 2.0f * std::acos(std::clamp(stillness_, -1.0f, 1.0f));
}

void TZGyroState::accelerometerStep(const Vector3& acceleration) {
  accelerometer_.PushOverwriting(acceleration);
}

Vector3 TZGyroState::averageAccelerometer() const {
  Vector3 sum{};
  for (size_t i = 0; i < accelerometer_.size(); ++i) sum = sum + accelerometer_[i];
  return accelerometer_.empty() ? sum : (1.0f / static_cast<float>(accelerometer_.size())) * sum;
}

float TZGyroState::largestAccelerometerVariance() const {
  if (accelerometer_.size() < 2) return 0.0f;
  const Vector3 mean = averageAccelerometer();
  Vector3 sum{};
  for (size_t i = 0; i < accelerometer_.size(); ++i) {
    const Vector3 e = accelerometer_[i] - mean;
    sum = sum + Vector3{e[0] * e[0], e[1] * e[1], e[2] * e[2]};
  }
  return LargestAbs(sum) / static_cast<float>(accelerometer_.size());
}

}  // namespace tz
