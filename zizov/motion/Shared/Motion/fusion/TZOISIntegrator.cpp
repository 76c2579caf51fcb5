/*
 * Integrates the gyro one sample late, then turns the attitude further by a blended, extrapolated
 * rate to predict ahead. Samples that arrive before a bias is set update only the time and
 * interval.
 */
#include "zizov/motion/Shared/Motion/fusion/TZOISIntegrator.h"

namespace tz {

// Drops the bias too, so integration stops until setBias is called again.
void TZOISIntegrator::reset(float interval, float prediction) {
  *this = {};
  interval_ = interval;
  prediction_ = prediction;
}

void TZOISIntegrator::setBias(const Vector3& bias) {
  bias_ = bias;
  integrating_ = true;
}

void TZOISIntegrator::step(const Vector3& rate, uint64_t timestamp) {
  if (last_time_ != 0 && last_time_ < timestamp)
    interval_ = static_cast<float>(timestamp - last_time_) * 1e-6f;
  last_time_ = timestamp;
  if (!integrating_) return;
  Vector3 blend = kPreviousWeight * blended_ + kCurrentWeight * corrected_;
  // corrected_ still holds the previous sample's rate here; replacing it earlier would change
  // which rate fills the interval.
  attitude_ = Normalized(Multiply(attitude_, FromRotationVector(interval_ * corrected_)));
  corrected_ = rate - bias_;
  Vector3 ahead = blend;
  // The rate at the middle of the prediction: 2 ms ahead at 1 ms steps adds the last change of the
  // blend once.
  if (has_previous_ && interval_ > 0.0f)
    ahead = blend + (prediction_ / interval_ * 0.5f) * (blend - blended_);
  blended_ = blend;
  has_previous_ = true;
  predicted_ = Normalized(Multiply(attitude_, FromRotationVector(prediction_ * ahead)));
}

}  // namespace tz
