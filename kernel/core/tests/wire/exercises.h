// The protocol of the test image for threads and their objects. The host names an exercise on
// endpoint 6; the image runs it, leaves what happened in `exercise_journal`, and answers with the
// number of heap bytes that it did not give back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"

namespace exercises {

inline constexpr uint8_t kEndpoint = 6;
inline constexpr base::Field kExercise{.shift = 0, .width = 8};
inline constexpr base::Field kRepeats{.shift = 8, .width = 32};  ///< Of a workload.

/// One line an event.
inline constexpr char kJournalSymbol[] = "exercise_journal";
inline constexpr size_t kJournalSize = 1024;

enum class Exercise : uint8_t {
  kCreation,
  kPriorityInversion,
  kLockHandOff,
  kInheritanceDepth,
  kSemaphoreOrder,
  kTimedWait,
  kMultipleWait,
  kInterruptFedQueue,
  kQueueLimits,
  kTimerCalls,
  kJoin,
  kTimeSlicing,
  kParking,
  kDeferredSwitches,
  kWorkLoopOrder,
  kWorkLoopGate,
  kReadyMadeSources,
  kPulse,
  kKeysAndOnce,
  kUtilities,
  kAccountedWork,

  // These stop the system.
  kLockInInterrupt,
  kBlockWhileMasked,
  kStuckWorkLoop,
  kEntryReturnsUnattended,

  // Workloads for the benchmarks.
  kSignalAndWait,
  kLockAndUnlock,
  kQueueAddAndTake,
  kSemaphoreRoundTrip,
  kYield,
  kInterruptToWorkLoop,
  kFragmentedMalloc,
  kTimerInsert,
  kContendedRelease,
  kIdleRoundTrip,
};

/// Counts messages in its interrupt handler, and answers the last one of each burst.
inline constexpr uint8_t kBurstEndpoint = 7;
inline constexpr uint32_t kBurstLength = 1024;

}  // namespace exercises
