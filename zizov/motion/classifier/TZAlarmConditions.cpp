/*
 * Turns each motion-state record into start times per trigger. Three episodes are tracked first,
 * because the walk-after triggers compare their ends with the on-foot start; the hold times
 * follow, and two of them depend on values from the previous record.
 */
#include "zizov/motion/classifier/TZAlarmConditions.h"

#include <algorithm>

#include "zizov/motion/classifier/TZClassifierRecords.h"

namespace tz {
namespace {

using class_code::kOnFoot, class_code::kVehicle;

constexpr uint64_t kLongDrive = 10'000'000, kLongStill = 15'000'000, kFootGap = 59'999'999;

bool Still(uint32_t c) { return c == 1 || c == 2 || c == 4 || c == 12; }

}  // namespace

// A finished episode keeps its start and end until the next one begins and overwrites them.
void TZAlarmConditions::Track(Episode& e, bool holds, uint64_t t) {
  if (holds && !e.active) {
    e.start = t;
    e.end = kNever;
  } else if (!holds && e.active) {
    e.end = t;
  }
  e.active = holds;
}

bool TZAlarmConditions::FollowedByFoot(const Episode& before, uint64_t longer_than) const {
  if (!on_foot_.active || before.end == kNever || before.start == kNever) return false;
  // A drive from 10 s to 30 s followed by walking at 80 s passes: 20 s exceeds 10 s and the gap is
  // 50 s. Both changes in one record also pass, with a gap of 0.
  return before.end - before.start > longer_than && on_foot_.start >= before.end &&
         on_foot_.start - before.end <= kFootGap;
}

void TZAlarmConditions::update(const MotionStateRecord& r) {
  const uint64_t t = r.timestamp;
  const uint32_t c = r.code;
  Track(vehicle_, (c & kVehicle) != 0, t);
  Track(on_foot_, (c & kOnFoot) != 0 || c == 0x20, t);
  Track(still_, Still(c), t);
  const auto hold = [&](uint32_t trigger, bool holds) {
    // kNever is the largest value, so the first holding record stores its time and later ones keep
    // it.
    since_[trigger] = holds ? std::min(since_[trigger], t) : kNever;
  };
  // Read before hold overwrites them, so triggers 6 and 12 see the previous record's still and
  // walking times.
  const uint64_t still_since = since_[0];
  const bool walked_before = since_[2] != kNever;
  hold(0, (c & 0x3) != 0);
  hold(1, r.steady_tilt != 0);
  hold(2, (c & 0x10) != 0);
  hold(3, (c & 0x40) != 0);
  hold(4, (c & kVehicle) != 0);
  hold(5, (c & kVehicle) == 0);
  since_[6] = r.steady_tilt != 0 ? still_since : kNever;
  hold(9, true);
  hold(10, FollowedByFoot(vehicle_, kLongDrive));
  hold(11, FollowedByFoot(still_, kLongStill));
  if ((c & 0x40) == 0) {
    since_[12] = kNever;
  } else if (walked_before) {
    // Set when running follows a walking record; further running records keep this time.
    since_[12] = t;
  }
  hold(13, (c & kOnFoot) != 0);
  hold(14, r.vehicle != 0);
  hold(16, r.count >= 2);
}

}  // namespace tz
