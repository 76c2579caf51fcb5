// The states of an audio node, their ordinals, and the change types that move between them.
#pragma once

#include <cstdint>

#include "zizov/audio/core/fourcc.h"

namespace audio {

namespace state {
inline constexpr FourCC kError = Code("err "), kInit = Code("init"), kIdle = Code("idle"),
                        kPreWarm0 = Code("pw0 "), kPreWarm1 = Code("pw1 "), kPowered = Code("pwrd"),
                        kRunning = Code("runn"), kUndefined = Code("undf"), kZombie = Code("zomb");
}

/// The same codes under the names that the log lines use.
namespace AudioNodeStates {
inline constexpr FourCC kError = state::kError, kInit = state::kInit, kReady = state::kIdle,
                        kPowered = state::kPowered, kRunning = state::kRunning;
}

/// Higher ordinals are further up; -1 is not a state.
constexpr int StateOrdinal(FourCC code) {
  constexpr FourCC kOrder[] = {state::kError,    state::kInit,    state::kIdle,   state::kPreWarm0,
                               state::kPreWarm1, state::kPowered, state::kRunning};
  for (int i = 0; i < 7; ++i) {
    if (kOrder[i] == code) return i;
  }
  return -1;
}

/// The state one ordinal from `from` toward `to`; upward from "runn" there is none ("err ").
constexpr FourCC NextStateToward(FourCC from, FourCC to) {
  constexpr FourCC kOrder[] = {state::kError,    state::kInit,    state::kIdle,   state::kPreWarm0,
                               state::kPreWarm1, state::kPowered, state::kRunning};
  const int ordinal = StateOrdinal(from);
  const int next = StateOrdinal(to) < ordinal ? ordinal - 1 : ordinal + 1;
  return next >= 0 && next < 7 ? kOrder[next] : state::kError;
}

namespace change {
inline constexpr uint32_t kUpToPreWarm0 = 1, kUpToPreWarm1 = 2, kUpToPowered = 3, kUpToRunning = 4,
                          kDownToPowered = 104, kDownToPreWarm1 = 105, kDownToPreWarm0 = 106,
                          kDownToIdle = 107;
}

/// The state that a change type reaches; "undf" for an unknown type.
constexpr FourCC ChangeTarget(uint32_t type) {
  switch (type) {
    case change::kUpToPreWarm0:
    case change::kDownToPreWarm0:
      return state::kPreWarm0;
    case change::kUpToPreWarm1:
    case change::kDownToPreWarm1:
      return state::kPreWarm1;
    case change::kUpToPowered:
    case change::kDownToPowered:
      return state::kPowered;
    case change::kUpToRunning:
      return state::kRunning;
    case change::kDownToIdle:
      return state::kIdle;
    default:
      return state::kUndefined;
  }
}

/// The change type that reaches `target`, or 0 when none does.
constexpr uint32_t ChangeTypeFor(FourCC target, bool up) {
  if (target == state::kIdle) return change::kDownToIdle;
  if (target == state::kPreWarm0) return up ? change::kUpToPreWarm0 : change::kDownToPreWarm0;
  if (target == state::kPreWarm1) return up ? change::kUpToPreWarm1 : change::kDownToPreWarm1;
  if (target == state::kPowered) return up ? change::kUpToPowered : change::kDownToPowered;
  if (target == state::kRunning) return change::kUpToRunning;
  return 0;
}

}  // namespace audio
