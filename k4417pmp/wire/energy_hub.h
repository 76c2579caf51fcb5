// The energy hub's page, which the host reads in firmware memory, and the entries of the sample
// rings that the host attaches to a node. Little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"

namespace k4417pmp::wire::hub {

inline constexpr uint32_t kPageSize = 4096;
inline constexpr uint32_t kMostNodes = 64;
inline constexpr uint32_t kNameSize = 16;

/// Offsets in the page; arrays of one element a node.
inline constexpr uint32_t kNames = 0;               ///< char[16]
inline constexpr uint32_t kPublishedValues = 1024;  ///< u32
/// u64: the energy in nJ of a computed node; the counter register of a counter node.
inline constexpr uint32_t kEnergies = 1280;
inline constexpr uint32_t kDescriptionA = 1792;     ///< u32
inline constexpr uint32_t kDescriptionB = 2048;     ///< u32
inline constexpr uint32_t kDescriptionC = 2304;     ///< u8
inline constexpr uint32_t kDescriptionD = 2368;     ///< u8
inline constexpr uint32_t kDescriptionE = 2432;     ///< u8
inline constexpr uint32_t kDescriptionF = 2496;     ///< u8
inline constexpr uint32_t kDoorbellAddress = 2560;  ///< u64
inline constexpr uint32_t kDoorbellBit = 2568;      ///< u64
/// u64: the host writes the nodes that it wants off, then rings; the firmware writes what holds.
inline constexpr uint32_t kNodeMask = 2576;
/// What the firmware cleans after building the page.
inline constexpr uint32_t kPublishedSize = 2584;

/// One entry of a host ring.
struct RingEntry {
  base::Le<uint64_t> time;
  base::Le<uint64_t> total_ticks;
  base::Le<uint32_t> power;  ///< mW
  base::Le<uint32_t> values[3];
};
static_assert(sizeof(RingEntry) == 32);

}  // namespace k4417pmp::wire::hub
