// The colour-processing block's default register list: {offset, value} pairs that Reset loads
// into the shadow, tables through their control registers and data ports.
#pragma once

#include <array>
#include <cstdint>

namespace clr_proc {

inline constexpr unsigned kDefaultPairs = 17'357;
using DefaultList = std::array<uint32_t, 2 * kDefaultPairs>;

const DefaultList& Defaults();

}  // namespace clr_proc
