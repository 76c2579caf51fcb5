// The motion alarms' conditions: for each of the 22 triggers the time since which its condition
// has held, kept from the motion-state record of every classifier window, and the three episodes
// (vehicle, on foot, still) that the walk-after triggers look back on.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/motion/service/TZMotionRecords.h"

namespace tz {

class TZAlarmConditions {
 public:
  static constexpr uint32_t kTriggers = 22;
  static constexpr uint64_t kNever = ~uint64_t{0};

  TZAlarmConditions() { since_.fill(kNever); }
  /// One motion-state record.
  void update(const MotionStateRecord& record);
  /// µs: since when the trigger's condition has held; kNever while it does not.
  uint64_t heldSince(uint32_t trigger) const { return since_[trigger]; }

 private:
  struct Episode {
    bool active = false;
    uint64_t start = kNever, end = kNever;
  };

  static void Track(Episode& episode, bool holds, uint64_t t);
  /// `before` lasted more than `longer_than` µs and ended at most 60 s before on-foot began.
  bool FollowedByFoot(const Episode& before, uint64_t longer_than) const;

  std::array<uint64_t, kTriggers> since_{};
  Episode vehicle_, on_foot_, still_;
};

}  // namespace tz
