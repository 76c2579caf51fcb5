/*
 * Judges one run of elevation values as stairs or not and adds its height to the floors of its
 * direction. A segment goes through start, one count per value and then update, which calls
 * classify and passes the height on to be counted. start leaves the accumulated change alone and
 * only update clears it, so a run that skips update hands its change to the next one in that
 * direction.
 */
#include "zizov/motion/elevation/TZFloorSegment.h"

#include <cmath>

namespace tz {
namespace {

constexpr uint32_t kStartTrigger = 20, kEndTrigger = 21;
constexpr uint32_t kShortSegment = 4;  ///< Values; shorter while walking is too quick for stairs.
constexpr float kLowest = 2;           ///< m.

}  // namespace

void TZFloorSegment::start(int32_t steps, Direction direction, float height, bool walking) {
  direction_ = direction;
  start_steps_ = steps;
  start_height_ = height;
  samples_ = 0;
  flags_ = seen_flags_ = 0;
  step_seen_ = walking;
  if (trigger_ != nullptr) trigger_(context_, kStartTrigger);
}

void TZFloorSegment::count(float change, uint16_t flags, bool stepped) {
  ++samples_;
  seen_flags_ |= flags;
  float& accumulated = change_[direction_ == kDown];
  // The change is measured from the segment's start, so the largest is kept, not a sum: 1, 2 and
  // 1.5 m leave 2.
  if (stepped && change > accumulated) accumulated = change;
}

float TZFloorSegment::classify(int32_t steps, float height) {
  const float dh = height - start_height_;
  const uint32_t n = samples_;
  flags_ = seen_flags_;
  if (n <= kShortSegment && step_seen_) flags_ |= floor_flag::kShortWalk;
  if (std::abs(dh) < kLowest) flags_ |= floor_flag::kLow;
  if ((flags_ & (floor_flag::kShortWalk | floor_flag::kLow | floor_flag::kRejected)) != 0) return 0;
  // A dh near 0 has already returned as kLow, so the division holds.
  const float r = static_cast<float>(steps - start_steps_) / dh;
  const float slope = dh / (static_cast<float>(n) * kValueSeconds);
  const float threshold = dh >= 0 ? kStepsUp : kStepsDown;
  if (std::abs(r) < threshold) flags_ |= floor_flag::kFewSteps;
  if (std::abs(slope) < kSlope) flags_ |= floor_flag::kFlat;
  if ((flags_ & floor_flag::kVehicle) != 0) return 0;
  if (std::abs(r) > threshold && std::abs(slope) > kSlope &&
      (flags_ & floor_flag::kNotOnFoot) == 0) {
    return std::abs(dh);
  }
  return 0;
}

void TZFloorSegment::update(int32_t steps, float height) {
  const size_t side = direction_ == kDown;
  float gain = classify(steps, height);
  const float accumulated = change_[side];
  // The walked change stands in when classify yields less, 0 included, so a run it turned down can
  // still count.
  if (gain <= accumulated) gain = accumulated > 0 ? accumulated : 0;
  if (gain > 0) CountFloors(gain, side);
  change_[side] = 0;
  samples_ = 0;
  if (std::abs(height - start_height_) > kLowest && trigger_ != nullptr) {
    trigger_(context_, kEndTrigger);
  }
}

void TZFloorSegment::CountFloors(float gain, size_t side) {
  if (gain < kFloor) return AddPart(gain, side);
  const float whole = std::floor(gain / kFloor);
  floors_[side] += static_cast<uint32_t>(whole);
  const float rest = gain - kFloor * whole;
  // 6.0 m gives one floor and a rest of 2.6, above 1.7, for AddPart; 5.0 m leaves 1.6, which waits
  // in the remainder.
  if (rest > kFloor / 2) return AddPart(rest, side);
  remainder_[side] += rest;
  if (remainder_[side] > kFloor) {
    ++floors_[side];
    remainder_[side] -= kFloor;
  }
}

// A part floor counts as one when the remainder can lend what it lacks.
void TZFloorSegment::AddPart(float gain, size_t side) {
  // From a remainder of 0, parts of 2 m borrow 1.4 each: -1.4, then -2.8. A third would reach
  // -4.2, past -3.4, so it is paid in instead, leaving -0.8 and no floor.
  const float lent = remainder_[side] - (kFloor - gain);
  if (lent <= -kFloor) {
    remainder_[side] += gain;
    return;
  }
  remainder_[side] = lent;
  ++floors_[side];
}

void TZFloorSegment::clearRemainder() { remainder_ = {}; }

}  // namespace tz
