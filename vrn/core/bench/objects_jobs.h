// What the objects' benchmark image and its program agree on.
#pragma once

#include <cstdint>

namespace objects_bench {

enum class Job : uint32_t {
  kCommand,       ///< A synchronous command to an I/O object of another task, without a time-out.
  kTimedCommand,  ///< The same with a time-out, which sends a copy of the record.
  kPipe,          ///< One message posted into a pipe and taken out again.
};

inline constexpr unsigned kJobArgument = 0;
/// The program writes 1 to this scratch register; the image does a batch and clears it.
inline constexpr unsigned kBatchRegister = 4;
inline constexpr uint32_t kBatch = 100'000;

}  // namespace objects_bench
