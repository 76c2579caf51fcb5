// The kernel's own translation: mapping, unmapping and looking up pages. A page number is an
// address shifted right by the image's page shift. The calls mask interrupts themselves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "kernel/arch/map_flags.h"
#include "kernel/image_config.h"
#include "kernel/status.h"

inline size_t MRL_mmu_get_page_size() { return kernel::kImageConfig.mmu.page_size(); }
inline uint64_t MRL_mmu_page_for_address(uint64_t address) {
  return address >> kernel::kImageConfig.mmu.page_shift;
}
inline uint64_t MRL_mmu_page_for_ptr(hal::Address address) {
  return MRL_mmu_page_for_address(address.value());
}
inline hal::Address MRL_mmu_ptr_for_page(uint64_t page) {
  return hal::Address{page << kernel::kImageConfig.mmu.page_shift};
}
inline uint64_t MRL_mmu_pages_for_size(size_t size) {
  return MRL_mmu_page_for_address(size) + (size % MRL_mmu_get_page_size() != 0);
}

/// `MRL_ST_NOT_SUPPORTED` outside the translation regions, `MRL_ST_BAD_ARGUMENT` for flags that no
/// descriptor expresses. With `map::kNone` the pages are invalid but remember their address.
[[nodiscard]] MRL_status MRL_mmu_map(uint64_t physical_page, uint64_t virtual_page, uint64_t pages,
                                     kernel::MapFlags flags);
MRL_status MRL_mmu_unmap(uint64_t virtual_page, uint64_t pages);
/// New attributes for the same physical pages.
[[nodiscard]] MRL_status _mrl_mmu_update_mapping(uint64_t virtual_page, uint64_t pages,
                                                 kernel::MapFlags flags);
/// The flags of the page's descriptor, 0 outside the regions. `physical` may be null.
kernel::MapFlags _mrl_mmu_lookup(uint64_t virtual_page, hal::BusAddress* physical);
/// The processor's own translation of the page; `kernel::kNoTranslation` when a read would fault.
hal::BusAddress _mrl_mmu_translate(uint64_t virtual_page);
/// Makes transient mappings write-back (on) or device memory (off).
void MRL_mmu_transients_enable(bool on);

namespace kernel {

inline constexpr hal::BusAddress kNoTranslation{~uint64_t{0}};

/// How the page tables get changed: directly, or through a gate into code that alone may write
/// them.
struct MmuOperations {
  MRL_status (*map)(uint64_t physical_page, uint64_t virtual_page, uint64_t pages, MapFlags flags);
  MRL_status (*update)(uint64_t virtual_page, uint64_t pages, MapFlags flags);
  MRL_status (*unmap)(uint64_t virtual_page, uint64_t pages);
  void (*enable_transients)(bool on);
  /// Marks the page-table unit parked or awake in the handoff page; null: directly.
  void (*park)(bool parked) = nullptr;
};

/// Writes the tables itself; call with IRQs masked. A guarded gate ends in these too.
extern const MmuOperations kDirectMmuOperations;

/// Stops the system when the image's tables may change only inside a gate, and it is not inside.
void CheckTableWriter();

}  // namespace kernel
