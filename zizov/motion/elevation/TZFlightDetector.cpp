/*
 * Finds flights of stairs in a short history of elevations. Once the elevation buffer is full,
 * each accepted value yields one smoothed point, which Detect uses either to look for a segment or
 * to follow the open one. The direction of segment_ selects between the two. Smoothed points lie
 * in the past, at the time of the oldest entry but one, so decisions trail the newest input.
 */
#include "zizov/motion/elevation/TZFlightDetector.h"

#include <algorithm>

#include "zizov/motion/events/TZLog.h"

namespace tz {

bool TZFlightDetector::add(float elevation, uint64_t time, const TZStepSummary& step,
                           uint16_t flags) {
  // Both times are checked before either buffer is changed. A time that does not advance empties
  // both buffers and drops the value, so detection pauses until the elevations fill up again; the
  // smoothed points and any open segment stay.
  if (!elevations_.empty() && time <= elevations_.back().time) {
    TZ_LOG(1, "fElevationBuffer timestamp did not move forward, timestamp, %llu", time);
    elevations_.Clear();
    steps_.Clear();
    return false;
  }
  if (!steps_.empty() && step.time <= steps_.back().time) {
    TZ_LOG(1, "fStepHistory timestamp did not move forward, timestamp, %llu", step.time);
    elevations_.Clear();
    steps_.Clear();
    return false;
  }
  elevations_.PushOverwriting({elevation, time});
  steps_.PushOverwriting(step);
  if (elevations_.full()) {
    Smooth();
    Detect(step.time, flags);
  }
  return true;
}

// The trimmed mean of the buffer holds at the mean time of its entries; it is carried to the
// oldest-but-one time along the line through the two oldest entries.
void TZFlightDetector::Smooth() {
  float sum = 0, low = elevations_[0].metres, high = low;
  double mean_time = 0;
  const uint64_t first = elevations_[0].time;
  for (size_t i = 0; i < elevations_.size(); ++i) {
    const float e = elevations_[i].metres;
    sum += e;
    low = std::min(low, e);
    high = std::max(high, e);
    mean_time += static_cast<double>(elevations_[i].time - first);
  }
  const auto count = static_cast<double>(elevations_.size());
  // Dropping the lowest and highest entry removes a single spike. For 10, 10.1, 10.2, 10.3 and 14
  // m, one second apart, the mean is 30.6 / 3 = 10.2 m at 2 s, and the slope of 0.1 m/s carries it
  // back to 10.1 m at 1 s.
  const double mean = (sum - low - high) / (count - 2);
  mean_time /= count;
  const Elevation& a = elevations_[0];
  const Elevation& b = elevations_[1];
  const auto second = static_cast<double>(b.time - first);
  const double slope = (b.metres - a.metres) / second;  // Times advance: never 0.
  const uint64_t time = b.time;
  smoothed_.PushOverwriting(
      {static_cast<float>(mean + slope * (second - mean_time)), time, StepsAt(time)});
}

// Only a fresh elevation buffer is followed: one whose newest entry is older than the summary by
// more than half a second stops here.
void TZFlightDetector::Detect(uint64_t time, uint16_t flags) {
  // The first test keeps the unsigned difference from wrapping when the elevation is the newer of
  // the two.
  if (time > elevations_.back().time && time - elevations_.back().time > kStale) return;
  const Smoothed& now = smoothed_.back();
  if (segment_.direction() != TZFloorSegment::kNone) {
    FollowSegment(now, flags);
  } else {
    LookForSegment(now);
  }
}

void TZFlightDetector::FollowSegment(const Smoothed& now, uint16_t flags) {
  const bool up = segment_.direction() == TZFloorSegment::kUp;
  const Smoothed before = At(now.time - std::min(now.time, kSpan));
  const float e = now.metres - before.metres;
  const bool stepped = now.steps > before.steps;
  if (up ? e >= kContinue : e < -kContinue) {
    idle_ = 0;
    segment_.count(up ? e : -e, flags, stepped);
    // A floor's worth of stairs is counted at once and the segment goes on from here.
    const float gain = segment_.classify(now.steps, now.metres);
    // A smaller gain leaves the segment open, still measured from its original start.
    if (gain <= TZFloorSegment::kFloor) return;
    segment_.update(now.steps, now.metres);
    largest_ = std::max(largest_, gain);
    segment_.start(now.steps, segment_.direction(), now.metres, Walking());
  } else if (up ? e < -kTurn : e > kTurn) {
    idle_ = 0;
    // The old segment ends and the new one starts at the same peak or trough, so the metres moved
    // since then count for the new direction. With a peak of 15 m and 13.5 m now, the descent
    // already holds 1.5 m.
    const float extreme = Extreme(up);
    segment_.update(now.steps, extreme);
    segment_.start(now.steps, up ? TZFloorSegment::kDown : TZFloorSegment::kUp, extreme, Walking());
  } else {
    segment_.count(0, flags, false);
    if (++idle_ <= kIdleValues) return;
    // The end is taken from kCloseBack earlier, not from the idle value that triggers the close.
    const Smoothed end = At(now.time - std::min(now.time, kCloseBack));
    segment_.update(end.steps, end.metres);
    segment_.close();
    idle_ = quiet_ = 0;
  }
}

void TZFlightDetector::LookForSegment(const Smoothed& now) {
  // The remainder outlives a closed segment for kQuietValues values, so a flight resumed soon can
  // still use it.
  if (++quiet_ > kQuietValues) segment_.clearRemainder();
  const Smoothed before = At(now.time - std::min(now.time, kOpenSpan));
  const float change = now.metres - before.metres;
  if (change > kTurn || change < -kTurn) {
    const auto direction = change > 0 ? TZFloorSegment::kUp : TZFloorSegment::kDown;
    // Starting from the earlier point keeps the change that revealed the segment as part of it.
    segment_.start(before.steps, direction, before.metres, Walking());
    idle_ = 0;
  }
}

// Linear between the two smoothed values about `time`; the oldest before them.
TZFlightDetector::Smoothed TZFlightDetector::At(uint64_t time) const {
  if (time <= smoothed_[0].time) return smoothed_[0];
  for (size_t i = 1; i < smoothed_.size(); ++i) {
    const Smoothed& a = smoothed_[i - 1];
    const Smoothed& b = smoothed_[i];
    if (time > b.time) continue;
    // Metres are interpolated, but steps come from the nearer point. Between 10 m with 20 steps at
    // 4 s and 11 m with 24 steps at 6 s, 4.5 s gives 10.25 m and 20 steps.
    const float t = static_cast<float>(time - a.time) / static_cast<float>(b.time - a.time);
    return {a.metres + t * (b.metres - a.metres), time, t < 0.5f ? a.steps : b.steps};
  }
  return smoothed_.back();
}

// The newest step count at or before `time`.
int32_t TZFlightDetector::StepsAt(uint64_t time) const {
  int32_t count = steps_[0].count;
  for (size_t i = 0; i < steps_.size() && steps_[i].time <= time; ++i) count = steps_[i].count;
  return count;
}

// One fast entry anywhere in the step history is enough, so a brief slowdown does not end walking.
bool TZFlightDetector::Walking() const {
  float fastest = 0;
  for (size_t i = 0; i < steps_.size(); ++i) fastest = std::max(fastest, steps_[i].rate);
  return fastest > kWalking;
}

float TZFlightDetector::Extreme(bool largest) const {
  float value = smoothed_[0].metres;
  for (size_t i = 1; i < smoothed_.size(); ++i) {
    value = largest ? std::max(value, smoothed_[i].metres) : std::min(value, smoothed_[i].metres);
  }
  return value;
}

}  // namespace tz
