// Power states. The co-processor's own and the host's use the same numbers.
#pragma once

#include <cstdint>

namespace kernel {

/// A higher number is closer to running.
enum class PowerState : uint32_t {
  kUnknown = 0,
  kOff = 1,  ///< The context is not saved: a cold boot follows.
  // Deep states: the context is saved, the core stops, and the host takes its buffers back.
  kSuspended = 2,
  kSleep = 3,
  kHibernate = 4,
  // The same, but the host's buffers stay.
  kRetainedHibernate = 7,
  kRetainedSleep = 8,
  kIdle = 9,       ///< Waiting for an interrupt, with state retention.
  kQuiesced = 10,  ///< The processor runs on, but the host takes its buffers back.
  kRunning = 16,
};

/// States 0 to 6 and 10: the host's buffers are released and have to be requested again.
constexpr bool IsCold(PowerState state) {
  return state < PowerState::kRetainedHibernate || state == PowerState::kQuiesced;
}

/// States 8 and below: the core stops and its devices lose their settings.
constexpr bool IsDeep(PowerState state) { return state < PowerState::kIdle; }

/// States 7 and 8.
constexpr bool KeepsBuffersAsleep(PowerState state) { return IsDeep(state) && !IsCold(state); }

using PowerCallback = void (*)(void* argument, PowerState from, PowerState to);

}  // namespace kernel
