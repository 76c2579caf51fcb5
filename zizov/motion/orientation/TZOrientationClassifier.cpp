/*
 * Judges a window of acceleration in two steps: settled() says whether it is quiet enough, and
 * decide() turns its mean into an orientation. The gyro path takes part in both: it shifts the
 * limits, can vouch for a window that looks restless, and blocks face readings during a fast turn.
 * The settling counter, the adaptive level and the run of landscape windows carry over between
 * calls, so a result depends on the windows before it.
 */
#include "zizov/motion/orientation/TZOrientationClassifier.h"

#include <algorithm>
#include <cmath>

namespace tz {
namespace {

// Stillness of the window; the factors widen the limits while the gyro is not watching.
constexpr float kStillDeviation = 0.15f, kStillVariance = 0.008f;
constexpr float kSettlingDeviation = 0.3f, kSettlingVariance = 0.0325f;
constexpr float kRotationDeviation = 0.45f, kRotationGyroVariance = 2000.0f;
constexpr int32_t kSettled = 4;
// The decision.
constexpr float kCompactLevel = 0.5f, kCompactMargin = 0.4f;
constexpr float kLevel = 0.45f, kRotatedLevel = 0.5f, kMargin = 0.35f;
// An orientation not yet reported must clear a higher bar: 0.45 and 0.35 become 0.6 and 0.5.
constexpr float kUnconfirmedRaise = 0.15f;
constexpr float kCompactLandscapeExcess = 0.15f;
constexpr uint32_t kCompactLandscapeWindows = 5;  ///< More than this many in a row.
constexpr float kFaceLevel = 0.5f, kFaceMargin = 0.4f;
constexpr float kLargestTurningRate = 60.0f;  ///< Degrees per second.

bool OnYAxis(uint8_t o) { return o == kUprightYNegative || o == kUprightYPositive; }
bool OnXAxis(uint8_t o) { return o == kUprightXNegative || o == kUprightXPositive; }

}  // namespace

void TZOrientationClassifier::clear() {
  adaptive_ = kInitialThreshold;
  settling_ = 0;
  consecutive_ = 0;
}

bool TZOrientationClassifier::settled(const OrientationWindow& window,
                                      TZOrientationGyroPath& gyro) {
  if (!window.full) return false;
  const bool watching = gyro.watching();
  // Without the gyro the deviation limits grow by 1.5 and the variance limits by its square: a
  // still window may then reach 0.225 and 0.018.
  const float t = watching ? 1.0f : 1.5f;
  const float o = watching ? 1.0f : 2.25f;
  const float v = window.variance;
  const float d = window.deviation;
  const Vector3& m = window.mean;
  const bool leaning =
      std::fabs(m[2]) < 0.95f && (std::fabs(m[0]) > 0.45f || std::fabs(m[1]) > 0.45f);
  bool still = false;
  bool moving = false;
  if (d < kStillDeviation * t && v <= kStillVariance * o) {
    still = true;
    // While the gyro reports rotation the counter is frozen, but the window itself still passes as
    // still.
    if (!gyro.rotating()) settling_ = 0;
  } else if (d < kSettlingDeviation * t &&
             (v < kSettlingVariance * o || (leaning && v < 4 * kSettlingVariance * o))) {
    if (!gyro.rotating()) ++settling_;
  } else {
    moving = true;
  }
  // The gyro can vouch for a window that failed both tests. Each such window counts double, so two
  // of them reach kSettled from 0.
  if (moving && d < kRotationDeviation && gyro.window().largestVariance() < kRotationGyroVariance &&
      v < 4 * kSettlingVariance && watching && gyro.rotationWindowFull() && gyro.noFastRate()) {
    settling_ += 2;
  }
  return still || settling_ >= kSettled;
}

TZOrientationClassifier::Thresholds TZOrientationClassifier::ThresholdsFor(
    const OrientationWindow& window, const OrientationConfig& config,
    const TZOrientationGyroPath& gyro, uint8_t current, float& ax, float& ay) {
  const float tilt = std::fabs(window.mean[2]);
  const bool confirmed = ay > ax ? OnYAxis(current) : OnXAxis(current);
  Thresholds t{.level = kCompactLevel, .margin = kCompactMargin, .ignore_axes = false};
  if (config.form_factor >= 2) {
    t.level = gyro.held() ? kRotatedLevel : kLevel;
    // Lets a raised level decay instead of dropping at once: after a held rotation leaves 0.5, the
    // next windows use 0.475, then 0.4625, towards 0.45. It is stored before the later raises, so
    // those do not build up.
    if (adaptive_ > t.level) t.level = (t.level + adaptive_) / 2;
    adaptive_ = t.level;
    t.margin = kMargin;
  }
  if (config.keyboard && !confirmed) {
    t.ignore_axes = std::max(ax, ay) < 0.5f && tilt < 0.85f;
    t.level = 0.5f;
    t.margin = 0.4f;
  } else {
    // Dropping a small cross component eases the margin test. For an unconfirmed y of 0.61 with x
    // at 0.12, the difference 0.49 misses the margin of 0.5, but with x set to 0 it passes.
    if (ax <= 0.15f && tilt <= 0.8f) ax = 0.0f;
    if (ay <= 0.15f && tilt <= 0.8f) ay = 0.0f;
  }
  if (config.form_factor >= 2 && !confirmed) {
    t.level += kUnconfirmedRaise;
    t.margin += kUnconfirmedRaise;
  }
  return t;
}

uint8_t TZOrientationClassifier::decide(const OrientationWindow& window,
                                        const OrientationConfig& config,
                                        const TZOrientationGyroPath& gyro, uint8_t current) {
  const Vector3& m = window.mean;
  float ax = std::fabs(m[0]);
  float ay = std::fabs(m[1]);
  // This call may set ax or ay to 0 and updates adaptive_, so it must come before the comparisons
  // and run once per window.
  const Thresholds t = ThresholdsFor(window, config, gyro, current, ax, ay);
  const bool compact = config.form_factor < 2;
  bool landscape = false;
  if (!t.ignore_axes && ay > ax) {
    if (ay > t.level && ay - ax > t.margin) {
      consecutive_ = 0;  // An upright reading on y breaks a run of landscape windows.
      return m[1] < 0 ? kUprightYNegative : kUprightYPositive;
    }
  } else if (!t.ignore_axes) {
    // The compact thresholds need ax above 0.65, not just 0.5.
    landscape = ax - t.level > 0 && ax - ay > t.margin &&
                (!compact || ax - t.level > kCompactLandscapeExcess);
  }
  consecutive_ = landscape ? consecutive_ + 1 : 0;
  // A compact device reports landscape from the sixth qualifying window in a row; until then the
  // code goes on to the face tests.
  if (landscape && (!compact || consecutive_ > kCompactLandscapeWindows)) {
    return m[0] < 0 ? kUprightXNegative : kUprightXPositive;
  }
  // A fast turn about z blocks only the face readings; the upright ones have already returned.
  if (std::fabs(gyro.rotationRate()) > kLargestTurningRate) return kNoOrientation;
  const float side = std::max(ax, ay);
  // With z at -0.8 and a side of 0.6, the difference of 0.2 is too small, so neither face is
  // reported.
  if (m[2] < -kFaceLevel && -m[2] - side > kFaceMargin) return kFaceDown;
  if (m[2] > kFaceLevel && m[2] - side > kFaceMargin) return kFaceUp;
  return kNoOrientation;
}

}  // namespace tz
