// What every attitude filter reads of the sensors, kept current by the filters' owner: the last
// gyro sample and its time, the bias and the corrected rate, statistics of the rate's magnitude,
// the rotation integrated since the last reset and how still it has been, and the newest
// accelerometer samples with their statistics.
#pragma once

#include <cstdint>

#include "base/ring.h"
#include "zizov/motion/Shared/Motion/fusion/TZFieldState.h"
#include "zizov/motion/Shared/Motion/math/TZQuaternion.h"

namespace tz {

/// A mean and variance over a fixed window of scalar samples.
template <size_t kWindow>
class TZWindowStatistic {
 public:
  void push(float x) { samples_.PushOverwriting(x); }
  void clear() { samples_.Clear(); }
  bool full() const { return samples_.full(); }
  size_t size() const { return samples_.size(); }
  float mean() const;
  /// The population variance; 0 with fewer than two samples.
  float variance() const;

 private:
  base::Ring<float, kWindow> samples_;
};

class TZGyroState {
 public:
  static constexpr size_t kAccelerometerSamples = 8;
  static constexpr size_t kPartialStatistics = 32;
  static constexpr size_t kRotationHistory = 10;
  static constexpr uint64_t kRotationSpacing = 30000;  ///< µs.

  /// Back to the state before any sample; the bias and its validity stay.
  void reset();
  void setEnabled(bool on) { enabled_ = on; }
  bool enabled() const { return enabled_; }

  /// rad/s.
  void setBias(const Vector3& bias) {
    bias_ = bias;
    bias_valid_ = true;
  }
  const Vector3& bias() const { return bias_; }
  bool biasValid() const { return bias_valid_; }

  /// A gyro sample in rad/s at `time` µs: the rate, its statistics and the integrated rotation.
  void gyroStep(const Vector3& rate, uint64_t time);
  /// g, as the accelerometer reads it.
  void accelerometerStep(const Vector3& acceleration);

  bool hasPrevious() const { return time_ != 0; }
  const Vector3& lastRate() const { return rate_; }
  const Vector3& correctedRate() const { return corrected_; }
  uint64_t lastTime() const { return time_; }

  /// The mean rate magnitude over the partial statistics, rad/s.
  float rotationStatistic() const { return partial_.mean(); }
  /// The variance of those statistics, (rad/s)^2.
  float partialVariance() const { return partial_.variance(); }
  /// The smallest w of the rotation between now and any of the last ten sampled rotations.
  float stillness() const { return stillness_; }
  /// The angle that stillness stands for, rad.
  float stillnessAngle() const;
  void clearRotation();

  bool accelerometerFull() const { return accelerometer_.full(); }
  size_t accelerometerCount() const { return accelerometer_.size(); }
  const Vector3& accelerometer(size_t index) const { return accelerometer_[index]; }
  const Vector3& newestAccelerometer() const { return accelerometer_.back(); }
  /// The mean of the ring, once it is full.
  bool hasAverage() const { return accelerometer_.full(); }
  Vector3 averageAccelerometer() const;
  float largestAccelerometerVariance() const;

  /// The magnetometer's part; the gyro state's reset leaves it alone.
  TZFieldState& field() { return field_; }
  const TZFieldState& field() const { return field_; }

 private:
  bool enabled_ = false;
  Vector3 rate_{};
  Vector3 bias_{};
  Vector3 corrected_{};
  uint64_t time_ = 0;
  bool bias_valid_ = false;
  TZWindowStatistic<kPartialStatistics> partial_;
  Quaternion rotation_{};
  base::Ring<Quaternion, kRotationHistory> history_;
  uint64_t history_time_ = 0;
  float stillness_ = 1.0f;
  base::Ring<Vector3, kAccelerometerSamples> accelerometer_;
  TZFieldState field_;
};

template <size_t kWindow>
float TZWindowStatistic<kWindow>::mean() const {
  if (samples_.empty()) return 0.0f;
  float sum = 0.0f;
  for (size_t i = 0; i < samples_.size(); ++i) sum += samples_[i];
  return sum / static_cast<float>(samples_.size());
}

template <size_t kWindow>
float TZWindowStatistic<kWindow>::variance() const {
  if (samples_.size() < 2) return 0.0f;
  const float m = mean();
  float sum = 0.0f;
  for (size_t i = 0; i < samples_.size(); ++i) sum += (samples_[i] - m) * (samples_[i] - m);
  return sum / static_cast<float>(samples_.size());
}

}  // namespace tz
