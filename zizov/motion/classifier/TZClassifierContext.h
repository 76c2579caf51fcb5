// The classifier's context flag byte: what it has last heard of the radio, the baseband's speed
// reports and the steps, rebuilt every window. Four of its bits reach the activity machines as
// their context flags, first to fourth; bit 0 only records the first machine's vehicle code.
#pragma once

#include <array>
#include <cstdint>

#include "base/ring.h"

namespace tz {

class TZClassifierContext {
 public:
  /// Bits of the flag byte.
  static constexpr uint8_t kFirstVehicle = 1 << 0, kSpeedRecent = 1 << 1, kSpeedSource = 1 << 2,
                           kStepsRecent = 1 << 3, kBluetooth = 1 << 4;

  /// What the window's flags are built from; times in µs, 0 for never.
  struct Heard {
    uint32_t first_code = 0;  ///< The first activity machine's output code.
    uint32_t speed_source = 0;
    uint64_t speed_source_time = 0;  ///< The last baseband speed report.
    uint64_t step_time = 0;          ///< The last window with steps.
    int32_t steps = 0;               ///< Steps since start, before this window's.
  };

  void setBluetooth(bool connected);
  /// Rebuilds the flag byte for the window at `now`.
  void update(uint64_t now, const Heard& heard);
  uint8_t flags() const { return flags_; }
  /// The machines' four context flags (0 or 1), first to fourth.
  std::array<uint8_t, 4> machineFlags() const;
  /// The previous window had the machines' first two context flags set: the vehicle
  /// accumulators rest for this one.
  bool accumulatorsRest() const { return rest_; }

 private:
  /// A step count and the window end (µs) it holds for, kept long enough to look 45 s back.
  struct StepMark {
    uint64_t time;
    int32_t steps;
  };
  /// Windows come at least 2.56 s apart, so the oldest of a full ring is over 45 s old.
  static constexpr size_t kStepMarks = 19;

  int32_t StepsWithin(uint64_t now, uint64_t span, int32_t steps) const;

  uint8_t flags_ = 0;
  bool rest_ = false;
  base::Ring<StepMark, kStepMarks> step_marks_;
  uint64_t previous_window_ = 0;  ///< µs; 0, where the count was 0, before the first.
};

}  // namespace tz
