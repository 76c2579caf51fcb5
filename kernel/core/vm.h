// Virtual-memory regions: who owns which range of the kernel's address space.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "hal/address.h"
#include "kernel/arch/map_flags.h"
#include "kernel/image_config.h"
#include "kernel/status.h"

namespace kernel {

inline constexpr uint64_t kNoPage = ~uint64_t{0};
/// Block flag of `_mrl_vm_region_add`: the range is free space, not reserved.
inline constexpr uint32_t kVmBlockFree = 0x80000000;

/// One range in use.
struct VmMapping {
  hal::Address address;
  size_t size;
};

}  // namespace kernel

/// Maps device registers, or counts one more user of a mapping that covers them. Null on failure.
[[nodiscard]] hal::Address MRL_vm_map_device(hal::BusAddress physical, size_t size);
/// The same in a region and with flags of the caller's choice.
[[nodiscard]] hal::Address MRL_vm_map_device(kernel::VmRegion region, hal::BusAddress physical,
                                             size_t size, kernel::MapFlags flags);
[[nodiscard]] inline hal::Address _mrl_vm_map_device_region(hal::BusAddress physical, size_t size) {
  return MRL_vm_map_device(physical, size);
}
[[nodiscard]] inline hal::Address _mrl_vm_map_with_attributes(hal::BusAddress physical,
                                                              size_t size) {
  return MRL_vm_map_device(physical, size);
}
/// Maps cacheable memory into the general region.
[[nodiscard]] inline hal::Address _mrl_vm_map_region0(hal::BusAddress physical, size_t size) {
  return MRL_vm_map_device(kernel::VmRegion::kGeneral, physical, size, kernel::map::kData);
}

/// Drops one reference; the last one unmaps and frees the range. `MRL_ST_STILL_REFERENCED` while
/// others remain.
MRL_status MRL_vm_unmap_device(hal::Address address, size_t size);
MRL_status _mrl_vm_unmap_pages(uint64_t first_page, uint64_t pages);
inline void _mrl_vm_region_free(hal::Address address, size_t size) {
  MRL_vm_unmap_device(address, size);
}

/// Reserves unmapped virtual pages by best fit: the first page, or `kernel::kNoPage`.
[[nodiscard]] uint64_t _mrl_vm_alloc_pages(kernel::VmRegion region, uint64_t pages);
/// The same in bytes, for threads and for regions 2 to 4 only. Null on failure.
[[nodiscard]] hal::Address _mrl_vm_region_alloc(kernel::VmRegion region, size_t size);
[[nodiscard]] inline hal::Address _mrl_vm_region_allocate(kernel::VmRegion region, size_t size) {
  return _mrl_vm_region_alloc(region, size);
}

[[nodiscard]] MRL_status _mrl_vm_region_add(kernel::VmRegion region, uint64_t first_page,
                                            uint64_t pages, uint32_t block_flags);
/// Reserves a range that another party has mapped.
[[nodiscard]] MRL_status _mrl_vm_export(uint64_t first_page, uint64_t pages);
/// The region that holds all of a range.
[[nodiscard]] std::optional<kernel::VmRegion> _mrl_vm_region_for_range(uint64_t first_page,
                                                                       uint64_t pages);
/// Visits each range in use in a region. Never blocks: false when the regions are being changed.
bool _mrl_vm_for_each_mapping(kernel::VmRegion region,
                              void (*visit)(void* argument, kernel::VmMapping mapping),
                              void* argument);

/// `MRL_ST_NOT_FOUND`, and all ones, when the address does not translate.
[[nodiscard]] MRL_status _mrl_vm_virt_to_phys(hal::Address address, hal::BusAddress* physical);
[[nodiscard]] inline MRL_status MRL_vm_virt_to_phys(hal::Address address,
                                                    hal::BusAddress* physical) {
  return _mrl_vm_virt_to_phys(address, physical);
}

bool _mrl_vm_is_executable(hal::Address address);
/// Readable write-back memory.
bool _mrl_vm_is_normal_mapped(hal::Address address);
inline bool _mrl_vm_page_accessible(hal::Address address) { return _mrl_vm_is_executable(address); }
inline bool _mrl_vm_page_valid_mapping(hal::Address address) {
  return _mrl_vm_is_normal_mapped(address);
}
/// Whether the page lies inside a translation region.
bool _mrl_vm_address_mapped(uint64_t page);

/// Builds the regions from the image's layout; later calls do nothing.
MRL_status _mrl_vm_boot_setup();
