// The orientation service's gyro path: the 200 Hz device-motion rates averaged down to one every
// 50 ms, and from them the recognition of a rotation about the screen normal (a candidate that
// accumulates its angle until it is held or found to be a transient) and of fast movement.
//
// Rates are in degrees per second, angles in degrees, times in µs. Everything runs on "tza".
#pragma once

#include <cstdint>

#include "base/ring.h"
#include "zizov/motion/Shared/Motion/math/TZLowPassFilter.h"
#include "zizov/motion/Shared/Motion/math/TZSampleWindow.h"

namespace tz {

/// What the gyro path needs of the accelerometer window.
struct OrientationTilt {
  float deviation;  ///< |m·m - 1| of the window means, g².
  float face;       ///< The mean z, g.
  bool upright;     ///< Last seen held upright while still.
};

class TZOrientationGyroPath {
 public:
  static constexpr float kStep = 0.005f, kPeriod = 0.05f;  ///< Seconds.
  static constexpr float kTimeConstant = 0.007957747f;     ///< Seconds.
  static constexpr uint64_t kLargestGap = 125'000;
  static constexpr float kRotatingRate = 60.0f, kFastRate = 195.0f;
  static constexpr float kFastestSettlingRate = 175.0f;

  TZOrientationGyroPath();

  /// Everything but the rotation flag's owner: filter, windows, detector and times.
  void reset();
  /// The gyro comes on: the previous sample and first time are forgotten, rotation watched.
  void start();
  /// One 200 Hz sample. `settling` is the accelerometer path's settling counter.
  void take(const Vector3& rate, uint64_t time, const OrientationTilt& tilt, int32_t& settling);
  /// The accelerometer disagrees with a rotation candidate.
  void nix();
  /// After an orientation change.
  void clearRotation();

  bool watching() const { return watching_; }
  bool candidate() const { return candidate_; }
  bool held() const { return held_; }
  bool rotating() const { return rotating_; }
  float angle() const { return angle_; }
  const TZSampleWindow<5>& window() const { return window_; }
  /// The newest filtered z rate, 0 before any.
  float newestZ() const { return window_.empty() ? 0.0f : window_.newest()[2]; }
  /// The mean of the last three filtered z rates.
  float rotationRate() const;
  bool rotationWindowFull() const { return rotation_window_.full(); }
  /// The largest absolute rate of the window.
  float largestRate() const;
  /// Below 175 degrees per second throughout the window.
  bool noFastRate() const;

 private:
  void Filtered(const Vector3& rate, uint64_t time, const OrientationTilt& tilt, int32_t& settling);
  void MaybeStartCandidate(float z);
  void FollowCandidate(float z, const OrientationTilt& tilt);
  void EndCandidate() { candidate_ = false; }
  void TestHold(float z, const OrientationTilt& tilt);

  TZVectorLowPass filter_;
  TZSampleWindow<5> window_;
  base::Ring<float, 3> rotation_window_;
  uint64_t previous_ = 0;  ///< 0: none yet.
  uint64_t first_ = 0;
  uint32_t sequence_ = 0;
  bool watching_ = false;  ///< The rotation flag: the gyro runs for this service.
  bool candidate_ = false;
  bool held_ = false;  ///< A rotation about z is under way.
  bool rotating_ = false;
  float angle_ = 0.0f;
  int32_t candidates_ = 0;
  uint32_t strikes_ = 0;
  uint32_t rates_seen_ = 0;
  float previous_z_ = 0.0f;
};

}  // namespace tz
