// Which magnetometer samples the ellipsoid fit gets. A sample is refused when it is saturated,
// when the current calibration says its magnitude is off by more than 0.3 (an outlier), when the
// handset has turned less than the spacing since the last used sample, or when too many of the
// 24 newest used samples lie near its direction (the crowding count). Used samples fill a ring of
// 2,048, and the angle between consecutive ones adds up to the coverage, at most a full turn.
//
// Beside them it keeps the newest 40 low-passed field samples, which the calibration decision
// measures calibrations against. Fields are µT.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "zizov/motion/Shared/Motion/math/TZVector.h"
#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

class TZFieldSampler {
 public:
  static constexpr size_t kCapacity = 2048, kRecentCount = 24, kStoredCount = 40;
  /// The selection before any calibration is accepted, and after.
  static constexpr float kStrictSpacing = 4.0f, kLooseSpacing = 2.0f;  ///< Degrees.
  static constexpr uint32_t kStrictCrowding = 16, kLooseCrowding = 32;

  /// `limit` in µT: samples with a larger magnitude are saturated.
  void setLimit(float limit) { limit2_ = limit * limit; }
  void setSelection(float spacing_degrees, uint32_t crowding);
  /// Zeroes the used and outlier counts.
  void clearCounters();
  /// Forgets every sample.
  void clear();

  /// Offers one sample, judged by `current` when its level is non-zero.
  void take(const Vector3& field, const CalibrationRecord& current);
  /// Keeps one low-passed sample for the calibration decision.
  void store(const Vector3& field);

  std::span<const Vector3> samples() const { return std::span(samples_).first(count_); }
  /// Oldest first.
  std::span<const Vector3> stored() const { return std::span(stored_).first(stored_count_); }
  /// 0 to 1: the fraction of a full turn between consecutive used samples.
  float coverage() const;
  uint32_t used() const { return used_; }
  uint32_t outliers() const { return outliers_; }
  float spacing() const { return spacing_; }
  uint32_t crowding() const { return crowding_; }

 private:
  Vector3 DirectionOf(const Vector3& field, const CalibrationRecord& current) const;
  bool Crowded(const Vector3& direction) const;
  void Use(const Vector3& field, const Vector3& direction);

  std::array<Vector3, kCapacity> samples_{};
  size_t count_ = 0, next_ = 0;
  std::array<Vector3, kRecentCount> recent_{};  ///< Directions, newest at `recent_next_ - 1`.
  size_t recent_count_ = 0, recent_next_ = 0;
  std::array<Vector3, kStoredCount> stored_{};
  size_t stored_count_ = 0;
  float turned_ = 0.0f;  ///< Radians, at most a full turn.
  float limit2_ = 0.0f;
  float spacing_ = kStrictSpacing;
  float cos_spacing_ = 0.99756405f;
  uint32_t crowding_ = kStrictCrowding;
  uint32_t used_ = 0, outliers_ = 0;
};

}  // namespace tz
