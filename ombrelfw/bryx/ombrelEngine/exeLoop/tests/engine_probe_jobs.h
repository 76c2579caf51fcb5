// What the engine probe does, by its first boot argument; the scenarios and the probe share it.
#pragma once

#include <cstdint>

namespace ombrel::probe {

enum class Job : uint32_t {
  kCalls,
  kAbort,
  kTimeout,
  kIdleTimeout,
  kBackChannel,
  kFiles,
  kPower,
  kUtilities,
  kDrivers,
  kRefusal,  ///< The second boot argument chooses the case.
  kFlushOnly,
  kAbortTwice,
  kTimeCode,
  kProfiler,
  kProgramObject,
};

}  // namespace ombrel::probe
