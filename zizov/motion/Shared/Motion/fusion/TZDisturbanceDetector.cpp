/*
 * Judges each deviation by its size, its distance from a reference, and the recent change and
 * range of its low-passed copy. The filtered value feeds a short window and, at every tenth step,
 * a longer one that also drives the adaptive threshold. Rotation is tracked before the verdict
 * because it selects the reference and the allowed spread.
 */
#include "zizov/motion/Shared/Motion/fusion/TZDisturbanceDetector.h"

#include <algorithm>
#include <cmath>

namespace tz {
namespace {

/// A second-order low-pass of the deviation.
constexpr float kB[3] = {0.108175f, 0.191674f, 0.108175f};
constexpr float kA[3] = {1.0f, -0.994721f, 0.412711f};

}  // namespace

void TZDisturbanceDetector::clear() { *this = TZDisturbanceDetector{}; }

float TZDisturbanceDetector::Filter(float v) {
  input_.PushOverwriting(v);
  float y = v;
  // The first four samples pass through unfiltered, until both histories are full.
  if (input_.full() && output_.full()) {
    const size_t n = input_.size(), m = output_.size();
    y = kB[0] * input_[n - 1] + kB[1] * input_[n - 2] + kB[2] * input_[n - 3] -
        kA[1] * output_[m - 1] - kA[2] * output_[m - 2];
  }
  output_.PushOverwriting(y);
  return y;
}

void TZDisturbanceDetector::step(float v, float stillness, uint64_t time) {
  deviation_ = v;
  const float y = Filter(v);
  change_.PushOverwriting(y);
  const float change = change_.full() ? change_.back() - change_.front() : 0.0f;
  float range = 0.0f;
  if (++decimation_ >= kDecimation) {
    decimation_ = 0;
    decimated_.PushOverwriting(y);
  }
  // Takes a hundred steps to fill; until then the range counts as zero and the threshold stays
  // put.
  if (decimated_.full()) {
    float low = y, high = y, largest = decimated_[0];
    for (size_t i = 0; i < decimated_.size(); ++i) {
      low = std::min(low, decimated_[i]);
      high = std::max(high, decimated_[i]);
      largest = std::max(largest, decimated_[i]);
    }
    range = high - low;
    Adapt(largest, time);
  }
  last_time_ = time;
  // The relaxed threshold counts only after 180 s without a low spell; otherwise the strict 0.1
  // holds.
  const float working = time - last_low_ > kQuietSpan ? threshold_ : kInitialThreshold;
  TrackRotation(v, stillness, working);
  const float spread = rotating_ ? kRotatingSpread : kStillSpread;
  undisturbed_now_ = std::fabs(v) < working && std::fabs(v - reference_) < spread &&
                     std::fabs(change) < kLargestChange && range < kLargestRange;
  // While still, this keeps the last verdict reached in rotation.
  if (rotating_) tracking_ = undisturbed_now_;
}

/// The threshold creeps up to 0.3 and falls back to the largest recent deviation below it.
void TZDisturbanceDetector::Adapt(float largest, uint64_t time) {
  // Needs the previous step's time, so step stores the new one afterwards. A first or backward
  // time adds no growth.
  const float elapsed =
      last_time_ == 0 || time < last_time_ ? 0.0f : static_cast<float>(time - last_time_) * 1e-6f;
  threshold_ = std::min(threshold_ + elapsed * kThresholdGrowth, kLargestThreshold);
  // With 0.25 reached and a largest value of 0.18, the threshold drops to 0.18, but not below 0.1.
  if (largest < threshold_) threshold_ = std::max(largest, kInitialThreshold);
  if (largest < kInitialThreshold) last_low_ = time;
}

void TZDisturbanceDetector::TrackRotation(float v, float stillness, float working) {
  // The gap between 5 degrees to start and 1 degree to stop prevents flicker between the states.
  if (!rotating_ && stillness < kStartRotating) {
    rotating_ = true;
    reference_ = 0.0f;
  } else if (rotating_ && stillness > kStopRotating) {
    rotating_ = false;
    // A deviation of 0.06 taken here later admits only values between 0.04 and 0.08; one beyond
    // the threshold leaves the reference at zero.
    if (std::fabs(v) < working) reference_ = v;
  }
}

}  // namespace tz
