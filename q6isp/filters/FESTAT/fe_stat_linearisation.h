// The built-in sensor linearisation of the statistics pipe: 257 entries rising from 0 to 65,535.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fe_stat {

inline constexpr size_t kLinearisationEntries = 257;
extern const std::array<uint32_t, kLinearisationEntries> kBuiltinLinearisation;

}  // namespace fe_stat
