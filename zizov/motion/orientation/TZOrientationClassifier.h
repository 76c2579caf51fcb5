// How the orientation service reads the filtered accelerometer window: whether the device is
// still enough to judge, and which axis dominates, with hysteresis that depends on the form factor
// and on what was reported last. Values are in g.
#pragma once

#include <cstdint>

#include "zizov/motion/Shared/Motion/math/TZVector.h"
#include "zizov/motion/orientation/TZOrientationGyroPath.h"

namespace tz {

enum Orientation : uint8_t {
  kNoOrientation = 0,
  kUprightYNegative = 1,
  kUprightYPositive = 2,
  kUprightXNegative = 3,
  kUprightXPositive = 4,
  kFaceDown = 5,  ///< Mean z below -0.5.
  kFaceUp = 6,    ///< Mean z above 0.5.
  kNeverEvaluated = 7,
};

/// The window's summary.
struct OrientationWindow {
  Vector3 mean;
  float variance;   ///< The largest axis variance; infinite while the window fills.
  float deviation;  ///< |mean·mean - 1|.
  bool full;
};

struct OrientationConfig {
  uint8_t form_factor = 0;  ///< 0: never enabled; below 2: the compact thresholds.
  bool seen_cover = false;
  bool keyboard = false;
};

class TZOrientationClassifier {
 public:
  static constexpr float kInitialThreshold = 0.45f;

  /// Whether the window is still or has settled enough to decide (full windows only).
  bool settled(const OrientationWindow& window, TZOrientationGyroPath& gyro);
  /// The orientation that the window shows, 0 when none does.
  uint8_t decide(const OrientationWindow& window, const OrientationConfig& config,
                 const TZOrientationGyroPath& gyro, uint8_t current);
  /// After a reported change.
  void changed() { adaptive_ = kInitialThreshold; }
  void resetThreshold() { adaptive_ = kInitialThreshold; }
  void clear();
  int32_t& settling() { return settling_; }

 private:
  struct Thresholds {
    float level, margin;
    bool ignore_axes;
  };
  Thresholds ThresholdsFor(const OrientationWindow& window, const OrientationConfig& config,
                           const TZOrientationGyroPath& gyro, uint8_t current, float& ax,
                           float& ay);

  float adaptive_ = kInitialThreshold;
  int32_t settling_ = 0;
  uint32_t consecutive_ = 0;  ///< Windows in a row that qualify for a landscape reading.
};

}  // namespace tz
