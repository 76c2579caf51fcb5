// The statistics pipe's default register list: {offset, value} pairs that Reset loads.
#pragma once

#include <array>
#include <cstdint>

namespace stats_pipe {

inline constexpr unsigned kDefaultPairs = 185;
using DefaultList = std::array<uint32_t, 2 * kDefaultPairs>;

/// The list of the pipe whose block starts at `base` (0x20000 or 0x30000).
const DefaultList& Defaults(uint32_t base);

}  // namespace stats_pipe
