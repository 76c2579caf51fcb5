// The magnetic-disturbance detector: it watches the deviation of the calibrated field's magnitude
// from 1 (low-passed, its change and its spread over about a second) against a threshold that
// relaxes slowly while the field stays quiet, and compares it with a reference deviation taken
// while the device is still. A field is undisturbed when all agree.
#pragma once
#include <cstdint>

#include "base/ring.h"

namespace tz {

class TZDisturbanceDetector {
 public:
  static constexpr float kInitialThreshold = 0.1f;
  static constexpr float kLargestThreshold = 0.3f;
  static constexpr float kThresholdGrowth = 1.0f / 1800.0f;  ///< Per second.
  static constexpr uint64_t kQuietSpan = 180'000'000;        ///< µs.
  static constexpr float kStartRotating = 0.9961947f;        ///< cos 5 degrees.
  static constexpr float kStopRotating = 0.9998477f;         ///< cos 1 degree.
  static constexpr float kRotatingSpread = 0.3f, kStillSpread = 0.02f;
  static constexpr float kLargestChange = 0.05f, kLargestRange = 0.075f;
  static constexpr uint8_t kDecimation = 10;

  void clear();
  /// One deviation `v` at `time` µs, with the gyro state's stillness measure.
  void step(float v, float stillness, uint64_t time);
  /// The field looked undisturbed on the last step.
  bool undisturbedNow() const { return undisturbed_now_; }
  bool rotating() const { return rotating_; }
  bool tracking() const { return tracking_; }
  float threshold() const { return threshold_; }

 private:
  float Filter(float v);
  void Adapt(float largest, uint64_t time);
  void TrackRotation(float v, float stillness, float working);

  base::Ring<float, 5> input_;
  base::Ring<float, 4> output_;
  base::Ring<float, 10> change_;
  uint8_t decimation_ = 0;
  base::Ring<float, 10> decimated_;
  float reference_ = 0.0f;
  float deviation_ = 0.0f;
  float threshold_ = kInitialThreshold;
  uint64_t last_low_ = 0;
  uint64_t last_time_ = 0;
  bool rotating_ = false;
  bool tracking_ = false;
  bool undisturbed_now_ = false;
};

}  // namespace tz
