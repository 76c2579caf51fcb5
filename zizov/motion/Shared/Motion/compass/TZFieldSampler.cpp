/*
 * Filters magnetometer samples into the ring that the fit reads. take checks saturation, outlier,
 * missing direction, spacing and crowding in that order and hands what is left to Use, which
 * advances the rings, the turned angle and the used count. Directions are compared by dot product
 * against the cosine that setSelection prepares. The low-passed samples from store are kept apart
 * and affect none of this.
 */
#include "zizov/motion/Shared/Motion/compass/TZFieldSampler.h"

#include <algorithm>
#include <cmath>

namespace tz {
namespace {

constexpr float kLargestDeviation = 0.3f;
constexpr float kNear = 0.342f;  ///< Cosine: a used direction this close counts towards crowding.
constexpr float kFullTurn = 6.2831853f;

Vector3 Apply(const CalibrationRecord& record, const Vector3& field) {
  Vector3 calibrated{};
  for (size_t i = 0; i < 3; ++i) {
    calibrated[i] = record.linear[i];
    for (size_t j = 0; j < 3; ++j) calibrated[i] += record.matrix[3 * i + j] * field[j];
  }
  return calibrated;
}

}  // namespace

void TZFieldSampler::setSelection(float spacing_degrees, uint32_t crowding) {
  spacing_ = spacing_degrees;
  cos_spacing_ = std::cos(spacing_degrees * kRadiansPerDegree);
  crowding_ = crowding;
}

void TZFieldSampler::clearCounters() {
  used_ = 0;
  outliers_ = 0;
}

void TZFieldSampler::clear() {
  count_ = next_ = 0;
  recent_count_ = recent_next_ = 0;
  stored_count_ = 0;
  turned_ = 0.0f;
  clearCounters();
}

void TZFieldSampler::take(const Vector3& field, const CalibrationRecord& current) {
  // limit2_ starts at 0, which refuses samples until setLimit has been called.
  if (Dot(field, field) >= limit2_) return;
  if (current.level != 0) {
    if (std::fabs(Norm(Apply(current, field)) - 1.0f) > kLargestDeviation) {
      ++outliers_;
      return;
    }
  }
  const Vector3 direction = DirectionOf(field, current);
  if (Dot(direction, direction) == 0.0f) return;
  if (recent_count_ > 0) {
    // Adding kRecentCount first keeps the unsigned index from wrapping: at recent_next_ = 0 the
    // newest is 23.
    const Vector3& last = recent_[(recent_next_ + kRecentCount - 1) % kRecentCount];
    if (Dot(direction, last) > cos_spacing_) return;
    if (Crowded(direction)) return;
  }
  Use(field, direction);
}

void TZFieldSampler::store(const Vector3& field) {
  if (stored_count_ == kStoredCount) {
    // Shifting instead of wrapping keeps the span oldest first, with the newest at its end.
    std::copy(stored_.begin() + 1, stored_.end(), stored_.begin());
    --stored_count_;
  }
  stored_[stored_count_++] = field;
}

float TZFieldSampler::coverage() const { return std::fmin(turned_, kFullTurn) / kFullTurn; }

/// The calibrated direction; without a calibration the raw one, which turns no more than the
/// handset does, so that the coverage is never overstated.
Vector3 TZFieldSampler::DirectionOf(const Vector3& field, const CalibrationRecord& current) const {
  if (current.level != 0) return Normalized(Apply(current, field));
  return Normalized(field);
}

bool TZFieldSampler::Crowded(const Vector3& direction) const {
  uint32_t near = 0;
  for (size_t i = 0; i < recent_count_; ++i) {
    if (Dot(direction, recent_[i]) > kNear) ++near;
  }
  // At most 24 directions are held, so a crowding of 32 is never reached and switches this refusal
  // off.
  return near >= crowding_;
}

void TZFieldSampler::Use(const Vector3& field, const Vector3& direction) {
  if (recent_count_ > 0) {
    const Vector3& last = recent_[(recent_next_ + kRecentCount - 1) % kRecentCount];
    // Rounding can push the dot product of two unit vectors past 1, where acos gives NaN.
    const float angle = std::acos(std::clamp(Dot(direction, last), -1.0f, 1.0f));
    turned_ = std::fmin(turned_ + angle, kFullTurn);
  }
  recent_[recent_next_] = direction;
  recent_next_ = (recent_next_ + 1) % kRecentCount;
  recent_count_ = std::min(recent_count_ + 1, kRecentCount);
  // Past 2,048 samples the ring overwrites its oldest, so samples() is then no longer in time
  // order.
  samples_[next_] = field;
  next_ = (next_ + 1) % kCapacity;
  count_ = std::min(count_ + 1, kCapacity);
  ++used_;
}

}  // namespace tz
