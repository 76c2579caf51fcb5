// What the scenarios know of the scripted engine of the test image "aopfw_vt_events".
#pragma once

#include <cstddef>
#include <cstdint>

namespace voicetrigger::scripted_engine {

inline constexpr uint32_t kAutoShutOffMs = 300;
inline constexpr size_t kMostSteps = 256;

}  // namespace voicetrigger::scripted_engine
