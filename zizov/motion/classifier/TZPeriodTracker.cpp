/*
 * Judges one ratio per window against up to four accepted ones. feed() checks for a quiet window,
 * then the ratio's limit, then agreement, and sends each refusal through Miss(). entries_ and
 * ratios_ are pushed and cleared together, as Agrees() takes the mean from one and the last steps
 * from the other.
 */
#include "zizov/motion/classifier/TZPeriodTracker.h"

#include <cmath>

namespace tz {

void TZPeriodTracker::reset() {
  entries_.Clear();
  ratios_.clear();
  locked_ = false;
  quiet_ = false;
  misses_ = 0;
}

TZPeriodTracker::Verdict TZPeriodTracker::feed(float value, float a, float b) {
  // Written as a negation so that a NaN counts as quiet; it also keeps small divisors from the
  // division below.
  if (!(b >= kQuiet)) {
    if (quiet_) {
      reset();
      return Verdict::kReset;
    }
    quiet_ = true;
    return Verdict::kQuiet;
  }
  quiet_ = false;
  const float ratio = a / b;
  if (!(ratio <= kLargestRatio)) return Miss();
  const bool first = entries_.empty();
  // Once locked, a previous ratio of 0.5 allows 0.05.
  const float tolerance = locked_ ? kTolerance * entries_.back().ratio : kTolerance;
  if (!first && !Agrees(ratio, tolerance)) return Miss();
  entries_.PushOverwriting({a, b, value, ratio});
  ratios_.push(ratio);
  misses_ = 0;
  if (first) return Verdict::kStarted;
  locked_ = true;
  return Verdict::kAccepted;
}

// Within the tolerance of the recent mean; over three ratios, a turn back by half the tolerance
// or more is a zigzag, not a period.
bool TZPeriodTracker::Agrees(float ratio, float tolerance) {
  if (!(std::abs(ratio - ratios_.statistics().mean) < tolerance)) return false;
  if (entries_.size() < 2) return true;
  // After 1.0 and 1.06, a ratio of 0.99 is near the mean of 1.03 but turns back by 0.07, more than
  // half of 0.106, and is refused.
  const float earlier = entries_.back().ratio - entries_[entries_.size() - 2].ratio;
  const float later = ratio - entries_.back().ratio;
  const bool turned = (later > 0 && earlier < 0) || (later < 0 && earlier > 0);
  return !(turned && std::abs(later) >= tolerance / 2);
}

TZPeriodTracker::Verdict TZPeriodTracker::Miss() {
  // The fourth miss in a row resets.
  if (++misses_ <= kMostMisses) return Verdict::kMissed;
  reset();
  return Verdict::kReset;
}

}  // namespace tz
