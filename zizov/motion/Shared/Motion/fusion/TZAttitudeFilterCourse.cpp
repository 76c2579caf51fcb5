/*
 * Lays a rotation about the vertical, learned from the GPS course, over the north-aided attitude.
 * A course is stored by setCourse and applied through courseUpdate, either directly or again from
 * magnetometerStep while course mode is on. The first course solves the reference outright, and
 * later ones refine it by a Kalman update with a covariance of its own, kept beside the
 * attitude's. Because the two estimates stay separate, the reference outlives course mode until
 * reset drops it.
 */
#include "zizov/motion/Shared/Motion/fusion/TZAttitudeFilterCourse.h"

#include <algorithm>
#include <cmath>

#include "zizov/motion/events/TZLog.h"

namespace tz {
namespace {

constexpr float kPi = 3.14159265f;

/// The rows of -[v]x: how an error of the reference moves a vector of the course frame.
Vector3 ReferenceRow(const Vector3& v, size_t row) {
  // The error turns the reference frame, so it moves v by error x v: for v = (1, 0, 0) a small
  // turn t about z appears as t on the y axis.
  const Vector3 rows[3] = {{0, v[2], -v[1]}, {-v[2], 0, v[0]}, {v[1], -v[0], 0}};
  return rows[row];
}

Vector3 Horizontal(const Vector3& v) { return Normalized(Vector3{v[0], v[1], 0.0f}); }

}  // namespace

void TZAttitudeFilterCourse::reset() {
  TZAttitudeFilterNorth::reset();
  course_mode_ = false;
  large_allowed_ = false;
  hold_ = false;
  hold_candidate_ = false;
  course_initialised_ = false;
  last_course_time_ = 0;
  course_ = -1.0f;
  uncertainty_ = -1.0f;
  heading_limit_ = kInitialHeadingLimit;
  reference_covariance_ = {};
}

// Each entry grants one large correction, because the reference kept from an earlier spell in
// course mode may lie far from the new course.
void TZAttitudeFilterCourse::enterCourseMode() {
  course_mode_ = true;
  large_allowed_ = true;
}

void TZAttitudeFilterCourse::setCourse(float course, float uncertainty, uint64_t time) {
  course_ = course;
  uncertainty_ = uncertainty;
  last_course_time_ = time;
}

bool TZAttitudeFilterCourse::magnetometerStep() {
  if (!course_mode_) return TZAttitudeFilterNorth::magnetometerStep();
  if (course_ < 0.0f || !state().field().mounted()) return false;
  const uint64_t now = state().lastTime();
  // Comparing the times first keeps the unsigned difference from wrapping when the fix is stamped
  // later than the last sample.
  const bool fresh = now >= last_course_time_ && now - last_course_time_ < kCourseAge;
  // A held course is applied again at each step whatever its age.
  if (hold_ || fresh) return courseUpdate(course_, uncertainty_);
  return false;
}

bool TZAttitudeFilterCourse::heading(float& degrees, float& accuracy) const {
  if (!TZAttitudeFilterNorth::heading(degrees, accuracy)) return false;
  if (course_mode_) {
    // The heading rests on both estimates, so their variances add, and the accuracy is two sigma:
    // 0.01 + 0.0125 rad^2 gives 0.3 rad, about 17 degrees.
    const float variance = headingVariance() + reference_covariance_.covariance()[2][2];
    accuracy = std::min(2.0f * std::sqrt(std::max(variance, 0.0f)), kPi) * kDegreesPerRadian;
  }
  return true;
}

Vector3 TZAttitudeFilterCourse::MagneticHeadingDirection() const {
  return Horizontal(Rotate(quaternion(), {1, 0, 0}));
}

Vector3 TZAttitudeFilterCourse::headingDirection() const {
  return Horizontal(Rotate(reference(), MagneticHeadingDirection()));
}

float TZAttitudeFilterCourse::yawRate() const {
  return std::fabs(Dot(state().correctedRate(), Normalized(gravity())));
}

bool TZAttitudeFilterCourse::courseUpdate(float course, float uncertainty) {
  // Courses run clockwise while y points west, hence the minus: 90 degrees, due east, becomes (0,
  // -1, 0).
  const Vector3 c = {std::cos(course), -std::sin(course), 0.0f};
  float r = std::sin(uncertainty) * std::sin(uncertainty);
  if (!initialised()) (void)initialise();
  if (!initialised()) return false;
  if (!course_initialised_) {
    const bool ok = SolveReference(MagneticHeadingDirection(), c, r);
    const Quaternion& q = reference();
    TZ_LOG(1, "initialize course,%u,q.x,%f,q.y,%f,q.z,%f,q.w,%f", ok ? 1u : 0u, q.x, q.y, q.z, q.w);
    // False even when the solution succeeded, since setting up the reference does not count as
    // correcting it.
    return false;
  }
  const float yaw = yawRate();
  if (yaw > kTurningRate) {
    // At 10 deg/s the variance grows about 44 times, and at 50 deg/s it reaches the full 400. The
    // lower clamp stops rates barely above the limit from shrinking it.
    r *= std::clamp((yaw - kTurningRate) / kTurningSpan * kLargestWidening, 1.0f, kLargestWidening);
  }
  const Vector3 h = headingDirection();
  const float angle = std::acos(std::clamp(Dot(h, c), -1.0f, 1.0f));
  if (angle > kLargeCorrection && large_allowed_) {
    if (SolveReference(MagneticHeadingDirection(), c, r)) {
      large_allowed_ = false;
      TZ_LOG(1, "CourseCorrection, large correction, deltaH, %.3f", angle * kDegreesPerRadian);
    }
  } else {
    ReferenceUpdate(h, c, r);
  }
  return true;
}

/// The turn about the vertical that takes the magnetic heading to the course.
bool TZAttitudeFilterCourse::SolveReference(const Vector3& heading, const Vector3& course,
                                            float r) {
  if (Norm(heading) == 0.0f || Norm(course) == 0.0f) return false;
  // The signed angle about z: heading (1, 0, 0) and course (0, -1, 0) give a quarter turn
  // clockwise. The heading excludes the current reference, so the result replaces that reference
  // instead of being added to it.
  const float angle = std::atan2(Cross(heading, course)[2], Dot(heading, course));
  setReference(FromRotationVector({0.0f, 0.0f, angle}));
  const float variance = std::max(r, kReferenceNoise);
  reference_covariance_ = {.d = {variance, variance, variance}, .u = {}};
  course_initialised_ = true;
  return true;
}

void TZAttitudeFilterCourse::ReferenceUpdate(const Vector3& predicted, const Vector3& measured,
                                             float r) {
  const Matrix3 identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  (void)reference_covariance_.propagate(identity,
                                        {kReferenceNoise, kReferenceNoise, kReferenceNoise});
  const Vector3 residual = measured - predicted;
  Vector3 x{};
  for (size_t axis = 0; axis < 3; ++axis) {
    const Vector3 h = ReferenceRow(predicted, axis);
    // Each axis sees only the residual that x does not yet explain. A refused axis abandons the
    // step and leaves the reference unturned.
    if (!reference_covariance_.update(h, r, residual[axis] - Dot(h, x), x)) return;
  }
  const float step = Norm(x);
  // Scaling the whole vector limits the turn to 45 degrees without changing its axis.
  if (step > heading_limit_) x = (heading_limit_ / step) * x;
  setReference(Normalized(Multiply(FromRotationVector(x), reference())));
}

}  // namespace tz
