// The magnetometer-aided attitude filter: the six-axis filter whose heading is set and then
// corrected by the horizontal part of the calibrated field, read from the gyro state's field.
//
// Reference frame: x magnetic north, y west, z up. Headings are degrees clockwise from north.
#pragma once
#include <cstdint>

#include "zizov/motion/Shared/Motion/fusion/TZAttitudeFilter.h"

namespace tz {

class TZAttitudeFilterNorth : public TZAttitudeFilter {
 public:
  static constexpr float kLargestDisturbance = 0.2f;
  static constexpr float kFieldNoise = 0.05f;  ///< Of an undisturbed field, in its own units.
  static constexpr float kVarianceMargin = 4.0f;

  using TZAttitudeFilter::TZAttitudeFilter;

  void reset() override;
  /// The north initialisation where the field allows it, else the down one.
  bool initialise() override;
  bool initialiseNorth();
  /// The field update; true when it was applied.
  virtual bool magnetometerStep();
  /// Degrees clockwise from north and its accuracy in degrees; false while there is none.
  virtual bool heading(float& degrees, float& accuracy) const;
  bool northInitialised() const { return north_initialised_; }

 protected:
  /// The per-axis variance of a field measurement of the current disturbance.
  float FieldVariance() const;
  /// A three-axis update that a body vector `predicted` should read as `measured`.
  void VectorUpdate(const Vector3& predicted, const Vector3& measured, float r);

 private:
  bool north_initialised_ = false;
  bool magnetometer_used_ = false;
};

/// Degrees clockwise from the reference's x axis, of the body's x axis, 0 to 360.
float HeadingOf(const Quaternion& q);

}  // namespace tz
