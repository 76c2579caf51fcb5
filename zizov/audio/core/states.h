// The states of an audio node, their ordinals, and the change types that move between them.
#pragma once

#include <cstdint>

#include "zizov/audio/core/fourcc.h"

namespace audio {

/// The node states, under the names that the graph's code and log lines use; several codes have
/// two. "zomb" marks a node that the controller has given up; its walks skip it.
namespace AudioNodeStates {
inline constexpr FourCC kError = Code("err "), kStateError = kError, kInit = Code("init"),
                        kReady = Code("idle"), kStateIdle = kReady, kStatePreWarm0 = Code("pw0 "),
                        kStatePreWarm1 = Code("pw1 "), kPowered = Code("pwrd"),
                        kStatePowered = kPowered, kStateOn = kPowered, kRunning = Code("runn"),
                        kStateRunning = kRunning, kStateUndefined = Code("undf"),
                        kZombie = Code("zomb");
}

/// Higher ordinals are further up; -1 is not a state.
constexpr int StateOrdinal(FourCC code) {
  constexpr FourCC kOrder[] = {AudioNodeStates::kStateError,    AudioNodeStates::kInit,
                               AudioNodeStates::kStateIdle,     AudioNodeStates::kStatePreWarm0,
                               AudioNodeStates::kStatePreWarm1, AudioNodeStates::kStatePowered,
                               AudioNodeStates::kStateRunning};
  for (int i = 0; i < 7; ++i) {
    if (kOrder[i] == code) return i;
  }
  return -1;
}

/// The state one ordinal from `from` toward `to`; upward from "runn" there is none ("err ").
constexpr FourCC NextStateToward(FourCC from, FourCC to) {
  constexpr FourCC kOrder[] = {AudioNodeStates::kStateError,    AudioNodeStates::kInit,
                               AudioNodeStates::kStateIdle,     AudioNodeStates::kStatePreWarm0,
                               AudioNodeStates::kStatePreWarm1, AudioNodeStates::kStatePowered,
                               AudioNodeStates::kStateRunning};
  const int ordinal = StateOrdinal(from);
  const int next = StateOrdinal(to) < ordinal ? ordinal - 1 : ordinal + 1;
  return next >= 0 && next < 7 ? kOrder[next] : AudioNodeStates::kStateError;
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
      return AudioNodeStates::kStatePreWarm0;
    case change::kUpToPreWarm1:
    case change::kDownToPreWarm1:
      return AudioNodeStates::kStatePreWarm1;
    case change::kUpToPowered:
    case change::kDownToPowered:
      return AudioNodeStates::kStatePowered;
    case change::kUpToRunning:
      return AudioNodeStates::kStateRunning;
    case change::kDownToIdle:
      return AudioNodeStates::kStateIdle;
    default:
      return AudioNodeStates::kStateUndefined;
  }
}

/// The change type that reaches `target`, or 0 when none does.
constexpr uint32_t ChangeTypeFor(FourCC target, bool up) {
  if (target == AudioNodeStates::kStateIdle) return change::kDownToIdle;
  if (target == AudioNodeStates::kStatePreWarm0)
    return up ? change::kUpToPreWarm0 : change::kDownToPreWarm0;
  if (target == AudioNodeStates::kStatePreWarm1)
    return up ? change::kUpToPreWarm1 : change::kDownToPreWarm1;
  if (target == AudioNodeStates::kStatePowered)
    return up ? change::kUpToPowered : change::kDownToPowered;
  if (target == AudioNodeStates::kStateRunning) return change::kUpToRunning;
  return 0;
}

}  // namespace audio
