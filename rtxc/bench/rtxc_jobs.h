// What the kernel's benchmark image and its program agree on.
#pragma once

#include <cstdint>

namespace rtxc_bench {

enum class Job : uint32_t {
  kSwitch,   ///< Two tasks signal each other in turn; the others wait.
  kYield,    ///< All tasks are ready, and yield in turn.
  kWaitAny,  ///< Like kSwitch, but one waits on a list and gets its last semaphore.
  kPollAny,  ///< The last semaphore of the list is signalled already.
};

inline constexpr unsigned kJobArgument = 0, kTasksArgument = 1;
inline constexpr unsigned kListLength = 32;
/// The program writes 1 to this scratch register; the image does a batch and clears it.
inline constexpr unsigned kBatchRegister = 4;
/// Task switches in a batch; for kPollAny, waits.
inline constexpr uint32_t kBatch = 200'000;

}  // namespace rtxc_bench
