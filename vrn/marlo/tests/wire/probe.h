// The port's test image runs the job that its first boot argument names, and logs what it sees.
#pragma once

#include <cstdint>

namespace marlo_probe {

enum class Job : uint32_t {
  kTasks,
  kTimers,
  kJobs,
  kInterrupts,
  kSuspend,
  kShutdown,
  kCrash,
  kAbort,
  kMemory
};

/// What a word of the probe's initialised data holds from the start.
inline constexpr uint32_t kInitialisedWord = 0x5EED0DA7;

/// Lines of the interrupt unit. The image enables the first and leaves the second masked.
inline constexpr int kEnabledLine = 4, kMaskedLine = 6;
/// A doorbell that no channel uses and the image listens to, and one that nobody does.
inline constexpr unsigned kOwnDoorbell = 2, kStrayDoorbell = 9;

inline constexpr char kDone[] = "probe done";

}  // namespace marlo_probe
