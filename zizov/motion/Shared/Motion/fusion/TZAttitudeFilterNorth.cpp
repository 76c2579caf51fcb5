/*
 * Sets the heading from the calibrated field, then keeps correcting it with a three-axis Kalman
 * update on the base filter's covariance. An attitude that started from gravity alone has no north
 * yet, so magnetometerStep retries the north initialisation until it succeeds and only then
 * applies corrections. Until that point heading reports nothing.
 */
#include "zizov/motion/Shared/Motion/fusion/TZAttitudeFilterNorth.h"

#include <algorithm>
#include <cmath>

#include "zizov/motion/events/TZLog.h"

namespace tz {
namespace {

constexpr Vector3 kNorth = {1, 0, 0};
constexpr float kPi = 3.14159265f;

/// The rows of the cross-product matrix of v: how a body rotation error moves a body vector.
Vector3 SkewRow(const Vector3& v, size_t row) {
  // The error here turns the body, so a fixed direction seen from the body moves by v x error.
  const Vector3 rows[3] = {{0, -v[2], v[1]}, {v[2], 0, -v[0]}, {-v[1], v[0], 0}};
  return rows[row];
}

}  // namespace

float HeadingOf(const Quaternion& q) {
  const float yaw = std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
  // Yaw is counter-clockwise with z up: facing west is +90, which becomes -90 and wraps to 270.
  const float degrees = -yaw * kDegreesPerRadian;
  return degrees < 0.0f ? degrees + 360.0f : degrees;
}

void TZAttitudeFilterNorth::reset() {
  TZAttitudeFilter::reset();
  north_initialised_ = false;
  magnetometer_used_ = false;
}

bool TZAttitudeFilterNorth::initialise() {
  if (initialiseNorth()) return true;
  return TZAttitudeFilter::initialise();
}

float TZAttitudeFilterNorth::FieldVariance() const {
  // An undisturbed field gives 0.0025; at a disturbance of 0.2, the largest that magnetometerStep
  // accepts, it is 0.0625, or 25 times as much.
  const float sigma = kFieldNoise + state().field().disturbance();
  return sigma * sigma;
}

bool TZAttitudeFilterNorth::initialiseNorth() {
  const TZFieldState& field = state().field();
  if (!field.usable() || !state().accelerometerFull()) return false;
  const bool ok = initialiseState(field.calibrated(), kNorth, FieldVariance());
  const Quaternion q = quaternion();
  TZ_LOG(1, "initialize north,%u,q.x,%f,q.y,%f,q.z,%f,q.w,%f", ok ? 1u : 0u, q.x, q.y, q.z, q.w);
  north_initialised_ = ok;
  return ok;
}

bool TZAttitudeFilterNorth::magnetometerStep() {
  if (!initialised()) return false;
  const TZFieldState& field = state().field();
  if (field.empty()) return false;
  if (!north_initialised_) return initialiseNorth();
  const Vector3 down = Normalized(gravity());
  const Vector3 m = field.calibrated();
  // Taking out the part along gravity keeps the field's dip out of the residual, so the rest can
  // be compared with horizontal north.
  const Vector3 horizontal = m - Dot(m, down) * down;
  // A nearly vertical field leaves too little horizontal part to give a direction: with a largest
  // variance of 0.05 it must reach 0.2.
  if (Norm(horizontal) < kVarianceMargin * field.largestVariance()) return false;
  if (field.disturbance() > kLargestDisturbance) return false;
  const Vector3 predicted = Rotate(Conjugate(quaternion()), kNorth);
  VectorUpdate(predicted, Normalized(horizontal), FieldVariance());
  magnetometer_used_ = true;
  return true;
}

void TZAttitudeFilterNorth::VectorUpdate(const Vector3& predicted, const Vector3& measured,
                                         float r) {
  const Vector3 residual = measured - predicted;
  Vector3 x{};
  for (size_t axis = 0; axis < 3; ++axis) {
    const Vector3 h = SkewRow(predicted, axis);
    // Leaving here skips correct, so the attitude is not turned by a solution from only some of
    // the axes.
    if (!mutableCovariance().update(h, r, residual[axis] - Dot(h, x), x)) return;
  }
  correct(x);
}

bool TZAttitudeFilterNorth::heading(float& degrees, float& accuracy) const {
  if (!initialised() || !north_initialised_) return false;
  degrees = HeadingOf(referenced());
  accuracy = std::min(std::sqrt(std::max(headingVariance(), 0.0f)), kPi) * kDegreesPerRadian;
  return true;
}

}  // namespace tz
