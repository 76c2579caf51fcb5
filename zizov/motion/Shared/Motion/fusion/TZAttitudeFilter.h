// The six-axis attitude filter: a three-state error Kalman filter whose state is the small body
// rotation between the true and the estimated attitude, its covariance in U-D form. The gyro
// propagates attitude and covariance; gravity corrects roll and pitch, never heading.
//
// Inputs come from a TZGyroState that the owner keeps current: call gyroStep for each gyro sample
// after the state's own step, and accelerometerStep after each accelerometer sample reached it.
#pragma once

#include <cstdint>

#include "zizov/motion/Shared/Motion/fusion/TZGyroState.h"
#include "zizov/motion/Shared/Motion/math/TZLowPassFilter.h"
#include "zizov/motion/Shared/Motion/math/TZUDFactor.h"

namespace tz {

/// A clamped straight line: clamp(slope x + intercept, minimum, maximum).
struct TZNoiseRecord {
  float minimum, maximum, slope, intercept;
  float at(float x) const;
};

/// A running mean and variance, weighted towards the recent samples.
struct TZRunningStatistic {
  float mean = 0.0f, variance = 0.0f;
  uint32_t count = 0;
  void add(float x);
  void clear() { *this = {}; }
};

class TZAttitudeFilter {
 public:
  /// What the last accelerometer step did.
  enum class Update : uint8_t { kNone, kAccepted, kRejected, kQuiescent };

  explicit TZAttitudeFilter(TZGyroState& state) : state_(&state) { reset(); }
  virtual ~TZAttitudeFilter() = default;

  virtual void reset();
  /// Body to reference, z up.
  virtual Quaternion quaternion() const { return attitude_; }
  virtual uint32_t referenceFrame() const { return 0; }
  /// The down initialisation; true when the filter is initialised after it.
  virtual bool initialise();

  void attach(TZGyroState& state) { state_ = &state; }
  bool initialised() const { return initialised_; }
  /// The attitude's gravity direction in body coordinates (down), g.
  Vector3 gravity() const;
  const TZUDFactor& covariance() const { return covariance_; }
  /// The variance of the attitude about the vertical, rad^2.
  float headingVariance() const;
  TZGyroState& state() const { return *state_; }

  /// rad/s at µs, before the gyro state takes the sample.
  void gyroStep(const Vector3& rate, uint64_t time);
  /// After the gyro state took the accelerometer sample.
  Update accelerometerStep();
  /// A rotation-free update: the attitude holds still with process noise `q` per axis.
  void quiescentUpdate(float q);

  /// A vision compass bias of `degrees` turns the reference about the vertical; one without a
  /// valid uncertainty puts the reference back to none.
  void applyVisionBias(float degrees, bool valid);
  /// The attitude as the clients see it: in the reference frame that vision biases turn.
  Quaternion referenced() const { return Multiply(reference_, quaternion()); }

  /// The two-vector solution: the second direction in body and reference coordinates with its
  /// variance `x`, and gravity as the gyro state measures it.
  bool initialiseState(const Vector3& body, const Vector3& reference, float x);

 protected:
  /// The gravity update with the measured acceleration `a` (g) and noise variance `r`.
  void gravityUpdate(const Vector3& a, float r);
  /// Applies a body-frame correction rotation.
  void correct(const Vector3& theta);
  TZUDFactor& mutableCovariance() { return covariance_; }
  const Quaternion& reference() const { return reference_; }
  void setReference(const Quaternion& q) { reference_ = q; }

 private:
  void RefreshDifferences();
  Update GatedUpdate();
  bool QuiescentAllowed() const;

  bool initialised_ = false;
  bool vision_bias_ = false;
  Quaternion attitude_{};
  Quaternion reference_{};
  TZUDFactor covariance_;
  TZGyroState* state_;
  TZVectorLowPass gravity_low_pass_;
  TZScalarLowPass slow_low_pass_;
  uint32_t decimation_ = 0;
  Vector3 previous_reference_{};
  TZRunningStatistic difference_[2];
  float tuning_gain_ = 0.0f;
  uint32_t tuning_count_ = 0;
};

}  // namespace tz
