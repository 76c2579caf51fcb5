// The register defaults of a statistics pipe block, written into each bank at every reset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace fe_stats {

/// {byte offset from the pipe block, value}.
struct DefaultPair {
  uint32_t offset;
  uint32_t value;
};
inline constexpr size_t kDefaultCount = 829;
extern const std::array<DefaultPair, kDefaultCount> kDefaults;

}  // namespace fe_stats
