// The clock that the camera's time stamps count in.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "hal/cpu.h"

namespace q6isp {

inline constexpr uint32_t kTimeCodeHz = 6'000'000;

/// Derived from the system counter, which runs at a whole multiple of it.
inline uint64_t TimeCode() { return hal::Counter().count() / (base::kCounterHz / kTimeCodeHz); }

}  // namespace q6isp
