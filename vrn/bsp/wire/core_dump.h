// What the camera image leaves for the host at the end of its RAM when it dies or is asked to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/bsp/wire/memory_map.h"

namespace bsp::wire {

inline constexpr uint64_t kCoreDumpSize = 16 * base::kKiB;
inline constexpr uint64_t kCoreDumpBase = kRamBase + kRamSize - kCoreDumpSize;

/// The start of the area; the rest is zero. So are the registers of a dump that the host asked for.
struct CoreDump {
  uint64_t x[30];
  uint64_t lr;
  uint64_t sp;  ///< An estimate: the frame pointer minus 16.
  uint64_t pc;  ///< The link register again.
  uint64_t spsr;
  uint64_t trailer[4] = {0, uint64_t{1} << 32, 0, 0};
};
static_assert(offsetof(CoreDump, pc) == 0x100 && offsetof(CoreDump, trailer) == 0x110);

}  // namespace bsp::wire
