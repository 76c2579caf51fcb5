// The attitude of the camera-stabilisation fusion: integrated from the bias-corrected gyro alone,
// and the same attitude predicted a short interval ahead from the rate extrapolated half a step.
#pragma once

#include <cstdint>

#include "zizov/motion/Shared/Motion/math/TZQuaternion.h"

namespace tz {

class TZOISIntegrator {
 public:
  /// `interval`, `prediction`: s.
  void reset(float interval, float prediction);
  void setPrediction(float prediction) { prediction_ = prediction; }
  /// rad/s; from now on samples are integrated.
  void setBias(const Vector3& bias);
  /// A gyro sample, rad/s, at `timestamp` µs.
  void step(const Vector3& rate, uint64_t timestamp);

  const Quaternion& attitude() const { return attitude_; }
  const Quaternion& predicted() const { return predicted_; }
  /// rad/s.
  const Vector3& correctedRate() const { return corrected_; }
  float prediction() const { return prediction_; }

 private:
  static constexpr float kPreviousWeight = 0.5335f, kCurrentWeight = 0.4665f;

  bool integrating_ = false;
  bool has_previous_ = false;
  uint64_t last_time_ = 0;
  float interval_ = 0.001f;
  float prediction_ = 0.0f;
  Vector3 blended_{};    ///< A.
  Vector3 corrected_{};  ///< B.
  Vector3 bias_{};
  Quaternion attitude_{};
  Quaternion predicted_{};
};

}  // namespace tz
