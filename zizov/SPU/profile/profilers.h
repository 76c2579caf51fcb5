// The profilers of this image, by index.
#pragma once

#include <cstdint>

#include "zizov/SPU/profile/Profiler.h"

namespace spu::profile {

inline constexpr uint32_t kSerialProfiler = 6, kSystemProfiler = 7, kWakeProfiler = 10,
                          kEventProfiler = 12, kSpmiProfiler = 13;
/// Wake sources that the wake profiler counts.
inline constexpr uint32_t kWakeSources = 34;

/// After the profile service: each registers itself with it.
void CreateProfilers();

}  // namespace spu::profile
