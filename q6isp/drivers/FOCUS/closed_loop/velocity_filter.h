// The velocity open-loop filter of the closed-loop focus drivers: a first-order low-pass of the
// target with unit gain at rest, a damping term from the measured velocity, and the warm-up count
// during which the drivers hold the coil at zero drive while the filter settles. One filter serves
// both the move toward a position and the periodic maintenance step; the drivers compose the
// three parts in the order their moves state.
#pragma once

#include <cstdint>

namespace closed_loop {

class CVelocityFilter {
 public:
  /// Weight of the last two targets and of the last output: 2 x 0.11216024 + 0.7756795 = 1.
  static constexpr float kInputWeight = 0.11216024f;
  static constexpr float kOutputWeight = 0.7756795f;
  /// Decay of the damping state per step.
  static constexpr float kDampingDecay = 0.04321f;
  /// Steps that drive nothing after a restart.
  static constexpr int16_t kWarmUpSteps = 4;

  /// One low-pass step; the first step after a restart starts from the target itself.
  float SmoothTarget(float target);

  /// Whether the filter is still settling; each call while it is counts one step.
  [[nodiscard]] bool WarmingUp();
  /// The step count as it stands: the drivers hold zero drive while it is 3 or less.
  int16_t steps() const { return steps_; }

  /// Change of the measured position since the last call (µm in the caller's scale).
  float VelocityOf(float measured);
  /// Forgets the last measured position and takes this one.
  void TakeMeasured(float measured) { previousMeasured_ = measured; }
  float previousMeasured() const { return previousMeasured_; }

  /// gain x velocity + decay x the last damping term; the result is the new damping term.
  float Damp(float gain, float velocity);
  /// The damping term decayed by one step with no new velocity.
  float Decay() { return Damp(0.0f, 0.0f); }

  /// Back to the first step (a new calibration).
  void Restart() { *this = CVelocityFilter{}; }
  /// Back to the first step keeping the last output and the damping term, as a driver that
  /// clears only the count and the previous inputs does.
  void RestartInputs() {
    steps_ = 0;
    previousTarget_ = 0.0f;
    previousMeasured_ = 0.0f;
  }

  float filtered() const { return filtered_; }
  float previousTarget() const { return previousTarget_; }
  float dampingState() const { return damping_; }

 private:
  int16_t steps_ = 0;
  float previousTarget_ = 0.0f;
  float filtered_ = 0.0f;
  float damping_ = 0.0f;
  float previousMeasured_ = 0.0f;
};

}  // namespace closed_loop
