// The unified-bracketing table of each camera channel (synthetic: ae_synthetic_tables.cpp).
#pragma once

#include <cstdint>

inline constexpr uint32_t kUnifiedBracketingChannels = 5;
/// Channels above 4 use this type.
inline constexpr uint32_t kUnifiedBracketingOtherType = 12;
extern const uint32_t kUnifiedBracketingTableType[kUnifiedBracketingChannels];
