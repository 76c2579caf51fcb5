// Stage-1 translation descriptors, and how the kernel's mapping flags turn into them and back.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bits.h"
#include "kernel/arch/map_flags.h"

namespace kernel::arch {

using Descriptor = uint64_t;

namespace descriptor {
inline constexpr base::Bit kValid{0};
/// Set in table and page descriptors, clear in blocks.
inline constexpr base::Bit kTableOrPage{1};
inline constexpr base::Field kAttributeIndex{.shift = 2, .width = 3};
inline constexpr base::Bit kUserAccess{6}, kReadOnly{7};
inline constexpr base::Field kShareability{.shift = 8, .width = 2};
inline constexpr base::Bit kAccessed{10};
inline constexpr base::Field kAddress{.shift = 12, .width = 36};
inline constexpr base::Bit kKernelNeverExecutes{53}, kUserNeverExecutes{54};
inline constexpr base::Field kSoftware{.shift = 59, .width = 4};
}  // namespace descriptor

/// MAIR_EL1: write-back, device, inner uncached, outer uncached, device, and the transient
/// attribute.
inline constexpr uint64_t kMemoryAttributes = 0xFF004FF400FF;
inline constexpr base::Field kTransientAttribute{.shift = 40, .width = 8};
inline constexpr uint8_t kAttributeWriteBack = 0xFF, kAttributeDevice = 0x00;

/// The flags that a page or block descriptor stands for; only the software bits of an invalid one.
MapFlags FlagsOf(Descriptor entry);

}  // namespace kernel::arch

/// A descriptor's attribute bits: 0 for "no mapping", none for flags that no descriptor expresses.
std::optional<kernel::arch::Descriptor> _mrl_mmu_attributes(kernel::MapFlags flags);
