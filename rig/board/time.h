// Virtual time. It starts at zero with the board and has nothing to do with the wall clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace rig {

using namespace std::chrono_literals;

using Duration = std::chrono::nanoseconds;
/// Since the board was made.
using Time = Duration;

constexpr double InSeconds(Duration span) { return std::chrono::duration<double>(span).count(); }

/// In the largest unit that suits it: "2.500 ms".
std::string ToString(Duration span);

}  // namespace rig
