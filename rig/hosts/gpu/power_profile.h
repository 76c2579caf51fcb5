// A synthetic power profile for the GPU: what a host's driver hands the firmware about the
// GPU's performance states, voltages and leakage. The numbers are made up for the rig; a real
// profile replaces this file without touching code.
#pragma once

#include <cstdint>

namespace rig::gpu_profile {

inline constexpr uint32_t kStates = 3;
inline constexpr uint32_t kFrequencyMhz[kStates + 1] = {0, 400, 700, 1000};
inline constexpr uint32_t kCoreMv = 700, kRailMv = 800, kThresholdMv = 750;
inline constexpr float kLeakageWeight = 1.0f, kRailRatio = 1.5f;
inline constexpr float kCoreLeakage = 1000.0f, kRailLeakage = 1000.0f;
/// Long enough that a short scenario sees no sampling tick.
inline constexpr uint32_t kPeriodMs = 1000;
inline constexpr double kDieCelsius = 60.0;

}  // namespace rig::gpu_profile
