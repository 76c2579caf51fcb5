// What the magnetometer-aided filters read of the field, kept current by the filters' owner: the
// newest low-passed field calibrated to units of the expected magnitude, its spread over the last
// sixteen samples and how disturbed it looks, the calibration's level and quality, and the
// vehicle-mounted state that decides when the course replaces the field.
#pragma once
#include <cstdint>

#include "base/ring.h"
#include "zizov/motion/Shared/Motion/math/TZVector.h"

namespace tz {

class TZFieldState {
 public:
  static constexpr size_t kSamples = 16;

  /// A low-passed field: `raw` in µT and `calibrated` in units of the expected magnitude.
  void push(const Vector3& raw, const Vector3& calibrated);
  bool empty() const { return calibrated_.empty(); }
  bool full() const { return calibrated_.full(); }
  /// The newest samples.
  const Vector3& raw() const { return raw_; }
  const Vector3& calibrated() const { return calibrated_.back(); }
  /// The population variance of each calibrated axis over the samples.
  Vector3 variance() const;
  float largestVariance() const;

  /// 0 undisturbed; above 0.2 the field is not to be trusted.
  void setDisturbance(float disturbance) { disturbance_ = disturbance; }
  float disturbance() const { return disturbance_; }
  void setUndisturbed(bool on) { undisturbed_ = on; }
  bool undisturbed() const { return undisturbed_; }

  void setCalibration(uint8_t level, float quality) {
    level_ = level;
    quality_ = quality;
  }
  uint8_t calibrationLevel() const { return level_; }
  float calibrationQuality() const { return quality_; }
  /// A full ring of a calibrated field.
  bool usable() const { return full() && level_ != 0; }

  /// µs of the gyro state's clock.
  void setMounted(bool on, uint64_t time);
  bool mounted() const { return mounted_; }
  uint64_t mountedTime() const { return mounted_time_; }
  void setContext(bool on) { context_ = on; }
  bool context() const { return context_; }

 private:
  base::Ring<Vector3, kSamples> calibrated_;
  Vector3 raw_{};
  float disturbance_ = 1.0f;
  bool undisturbed_ = true;
  uint8_t level_ = 0;
  float quality_ = 0.0f;
  bool mounted_ = false;
  uint64_t mounted_time_ = 0;
  bool context_ = false;
};

}  // namespace tz
