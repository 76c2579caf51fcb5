// The dual-stream state machine's states and events. The machine keeps the two stream roles of the
// two-channel controller consistent: role 0 is played by physical channels 0 and 3, role 1 by the
// others. Each role is stopped, running, in standby (its graph channel runs while its capture
// filter delivers nothing) or reprocessing raw frames. The table `fsmDSC` is the controller's.
#pragma once

#include <cstddef>

namespace dsc {

enum State : int {
  Idle = 0,
  R0 = 1,
  R1 = 2,
  R0DMA = 3,
  R1DMA = 4,
  S0 = 5,
  S1 = 6,
  S0R1 = 7,
  S1R0 = 8,
  S0S1 = 9,
  Dual = 10,
  Raw0 = 11,
  Raw1 = 12,
  Raw0R1 = 13,
  R0Raw1 = 14,
  Raw0S1 = 15,
  S0Raw1 = 16,
  Raw0Raw1 = 17,
};

enum Event : int {
  Ch0Start = 0,
  Ch0Stop = 1,
  Ch0Standby = 2,
  Ch1Start = 3,
  Ch1Stop = 4,
  Ch1Standby = 5,
  Ch0RawStart = 6,
  Ch0RawStop = 7,
  Ch1RawStart = 8,
  Ch1RawStop = 9,
  Ch0StartDMA = 10,
  Ch1StartDMA = 11,
  Ch0ContextSwitch = 12,
  Ch1ContextSwitch = 13,
};

/// The events that may wait while one runs.
inline constexpr size_t kEventRing = 10;
/// The machine's debug level: failed actions are logged.
inline constexpr int kDebugLevel = 10;

/// The table over an owner's actions (dsc_table.h).
template <typename Owner>
struct Table;

/// The physical channels that play role 0.
constexpr bool PlaysRole0(unsigned long channel) { return channel == 0 || channel == 3; }

}  // namespace dsc
