// The test image's commands for threads and their objects. The image runs the exercise, leaves what
// happened in `exercise_journal`, and answers the number of heap bytes that it did not give back.
// A workload's argument is its number of repeats.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/tests/image/wire/commands.h"

namespace exercises {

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
  /// Needs a freshly started image: the kernel must not have set waiter records aside yet.
  kWaitWithoutMemory,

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
  kCountBursts,
};

/// After `kCountBursts` the image counts the messages of this endpoint in its interrupt handler,
/// and answers the last one of each burst.
inline constexpr uint8_t kBurstEndpoint = 7;
inline constexpr uint32_t kBurstLength = 1024;

}  // namespace exercises

template <>
struct ktest::wire::GroupOf<exercises::Exercise> {
  static constexpr Group kValue = Group::kCore;
};
