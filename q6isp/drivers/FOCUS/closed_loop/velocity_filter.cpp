/*
 * Advances the filter state one step per call, so callers must call each part once per control
 * step; only WarmingUp moves the step count.
 */
#include "velocity_filter.h"

namespace closed_loop {

float CVelocityFilter::SmoothTarget(float target) {
  // Only the output is seeded; previousTarget_ stays 0 after a restart, so a first target of 100
  // gives 88.78, not 100.
  if (steps_ < 1) filtered_ = target;
  const float output = (previousTarget_ + target) * kInputWeight + filtered_ * kOutputWeight;
  previousTarget_ = target;
  filtered_ = output;
  return output;
}

bool CVelocityFilter::WarmingUp() {
  if (steps_ >= kWarmUpSteps) return false;
  ++steps_;
  return true;
}

float CVelocityFilter::VelocityOf(float measured) {
  const float velocity = measured - previousMeasured_;
  previousMeasured_ = measured;
  return velocity;
}

float CVelocityFilter::Damp(float gain, float velocity) {
  damping_ = gain * velocity + damping_ * kDampingDecay;
  return damping_;
}

}  // namespace closed_loop
