// The course-corrected attitude filter: in a vehicle the magnetometer is not to be trusted, so
// while in course mode the host's GPS course corrects the heading instead. The course turns the
// reference frame (its own three-state estimate, beside the attitude's) from magnetic north to
// the direction of travel; outside course mode the filter is the magnetometer-aided one.
//
// Angles are radians, times µs of the gyro state's clock.
#pragma once
#include <cstdint>

#include "zizov/motion/Shared/Motion/fusion/TZAttitudeFilterNorth.h"

namespace tz {

class TZAttitudeFilterCourse : public TZAttitudeFilterNorth {
 public:
  static constexpr uint64_t kCourseAge = 999'999;            ///< µs that a fix stays usable.
  static constexpr float kTurningRate = 0.0873f;             ///< rad/s, 5 deg/s.
  static constexpr float kTurningSpan = 0.7857f;             ///< rad/s to the largest widening.
  static constexpr float kLargestWidening = 400.0f;          ///< Of the course variance.
  static constexpr float kLargeCorrection = 0.6981317f;      ///< rad, 40 degrees.
  static constexpr float kReferenceNoise = 1e-5f;            ///< rad^2 per update.
  static constexpr float kInitialHeadingLimit = 0.7853982f;  ///< rad, pi/4.

  using TZAttitudeFilterNorth::TZAttitudeFilterNorth;

  void reset() override;
  /// Non-zero once the course has established its reference.
  uint32_t referenceFrame() const override { return course_initialised_ ? 1 : 0; }
  bool magnetometerStep() override;
  bool heading(float& degrees, float& accuracy) const override;
  /// One course of `uncertainty`; true when it corrected the reference.
  bool courseUpdate(float course, float uncertainty);

  /// Course mode, as the provider decides it.
  void enterCourseMode();
  void leaveCourseMode() { course_mode_ = false; }
  bool courseMode() const { return course_mode_; }
  /// The last fix: radians, -1 for none, at `time`.
  void setCourse(float course, float uncertainty, uint64_t time);
  float course() const { return course_; }
  uint64_t lastCourseTime() const { return last_course_time_; }
  void refreshCourseTime(uint64_t time) { last_course_time_ = time; }
  void setHold(bool on) { hold_ = on; }
  bool holding() const { return hold_; }
  void setHoldCandidate(bool on) { hold_candidate_ = on; }
  bool holdCandidate() const { return hold_candidate_; }
  void setCalibrationChanged(bool on) { calibration_changed_ = on; }
  bool calibrationChanged() const { return calibration_changed_; }
  /// The heading direction, in the frame that the course reference leads to.
  Vector3 headingDirection() const;
  float yawRate() const;

 private:
  Vector3 MagneticHeadingDirection() const;
  bool SolveReference(const Vector3& heading, const Vector3& course, float r);
  void ReferenceUpdate(const Vector3& predicted, const Vector3& measured, float r);

  bool course_mode_ = false;
  bool large_allowed_ = false;
  bool hold_ = false;
  bool course_initialised_ = false;
  uint64_t last_course_time_ = 0;
  float course_ = -1.0f;
  float uncertainty_ = -1.0f;
  bool calibration_changed_ = false;
  bool hold_candidate_ = false;
  float heading_limit_ = kInitialHeadingLimit;  ///< rad, the largest Kalman step of the reference.
  TZUDFactor reference_covariance_;
};

}  // namespace tz
