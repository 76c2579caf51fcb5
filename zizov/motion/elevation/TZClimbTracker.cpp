/*
 * Turns elevations and step counts into climbed centimetres. The first value only seeds the
 * average; each later one moves the average, then the direction state, and is then either
 * confirmed against the average or offered to Pend. Both paths add to the total through Credit.
 */
#include "zizov/motion/elevation/TZClimbTracker.h"

#include <cmath>

#include "base/arithmetic.h"

namespace tz {

void TZClimbTracker::add(float elevation, int32_t steps, uint64_t time) {
  if (!started_) {
    started_ = true;
    smoothed_ = previous_ = elevation;
    confirmed_steps_ = steps;
    return;
  }
  const float rise = elevation - previous_;
  smoothed_ += (elevation - smoothed_) * kFollow;
  Follow(elevation, time);
  if (state_ == 1 && elevation > smoothed_ + kConfirm && steps != confirmed_steps_) {
    Credit(elevation - smoothed_ + pending_);
    smoothed_ = elevation;
    pending_ = 0;
    pending_values_ = 0;
    confirmed_steps_ = steps;
    confirmed_time_ = time;
  } else {
    Pend(rise, steps);
  }
  // On the value that starts a climb the two times are equal, so the old rate stays and nothing is
  // divided by zero.
  if (state_ == 1 && time > climb_start_time_) {
    const double seconds = static_cast<double>(time - climb_start_time_) * 1e-6;
    rate_ = base::SaturateCast<uint32_t>((elevation - climb_start_) * 100.0 / seconds);
  }
  previous_ = elevation;
}

// From -1 it takes two rising values, not necessarily in a row, to reach 1.
void TZClimbTracker::Follow(float elevation, uint64_t time) {
  const bool rising = elevation > previous_;
  if (state_ == 0 && rising) {
    state_ = 1;
    not_rising_ = 0;
    climb_start_time_ = time;
    climb_start_ = previous_;
  } else if (state_ == 1) {
    not_rising_ = rising ? 0 : not_rising_ + 1;
    if (not_rising_ >= kFalling) state_ = -1;
    if (smoothed_ - elevation > kReset) smoothed_ = elevation;
  } else if (state_ == -1 && rising) {
    state_ = 0;
  }
}

// A rise while climbing without new steps waits; it counts once large or after 11 more values.
void TZClimbTracker::Pend(float rise, int32_t steps) {
  if (pending_ > 0) ++pending_values_;
  if (state_ == 1 && rise > 0 && steps == confirmed_steps_) pending_ += rise;
  if (pending_ > kPendingAtOnce || (pending_ > 0 && pending_values_ >= kPendingValues)) {
    Credit(pending_);
    // The credited metres move into the average, so a later confirmation does not count them
    // again.
    smoothed_ += pending_;
    pending_ = 0;
    pending_values_ = 0;
  }
}

void TZClimbTracker::Credit(float metres) {
  if (!(metres > 0)) return;
  ascended_ += base::SaturateCast<uint32_t>(std::lround(metres * 100.0f));
}

}  // namespace tz
