#include "kernel/core/vm.h"

#include <array>
#include <utility>

#include "hal/memory.h"
#include "kernel/abort.h"
#include "kernel/arch/image_storage.h"
#include "kernel/arch/mmu.h"
#include "kernel/arch/mmu_config.h"
#include "kernel/core/lock.h"
#include "kernel/core/vm_region.h"
#include "kernel/interrupts.h"

namespace kernel {
namespace {

constexpr size_t kRegionCount = 9;
constexpr MapFlags kComparedFlags = map::kMemoryType | map::kPermissions;

enum class SetupState : uint8_t { kNotStarted, kRunning, kDone };

constinit std::array<VmRegionBlocks, kRegionCount> vm_regions;
constinit VmBlockPool block_pool;
constinit mrl_lock vm_lock;
constinit SetupState setup_state = SetupState::kNotStarted;

bool Exists(VmRegion region) { return std::to_underlying(region) < kRegionCount; }
bool IsDirect(VmRegion region) {
  return region == VmRegion::kDirectData || region == VmRegion::kDirectText;
}
VmRegionBlocks& BlocksOf(VmRegion region) { return vm_regions[std::to_underlying(region)]; }

uint64_t OffsetInPage(uint64_t address) { return address % MRL_mmu_get_page_size(); }

PageRange PagesOf(uint64_t address, size_t size) {
  // In two steps, so that a size near the top of the range cannot wrap.
  const uint64_t tail = OffsetInPage(address) + OffsetInPage(size);
  return {MRL_mmu_page_for_address(address),
          MRL_mmu_page_for_address(size) + MRL_mmu_pages_for_size(tail)};
}

/// Counts one more user of a mapping that covers `physical` with the same flags.
std::optional<uint64_t> ShareMapping(const VmRegionBlocks& region, PageRange physical,
                                     MapFlags flags) {
  for (VmBlock& block : region.blocks()) {
    if (block.is_free()) continue;
    hal::BusAddress start;
    const MapFlags found = _mrl_mmu_lookup(block.pages.first, &start);
    const PageRange covered{MRL_mmu_page_for_address(start.value()), block.pages.count};
    if ((found & kComparedFlags) != (flags & kComparedFlags) || !covered.Holds(physical)) continue;
    ++block.references;
    return block.pages.first + (physical.first - covered.first);
  }
  return std::nullopt;
}

std::optional<uint64_t> NewMapping(VmRegion region, PageRange physical, MapFlags flags) {
  const uint64_t page = _mrl_vm_alloc_pages(region, physical.count);
  if (page == kNoPage) return std::nullopt;
  if (MRL_mmu_map(physical.first, page, physical.count, flags) == MRL_ST_OK) return page;
  _mrl_vm_unmap_pages(page, physical.count);
  return std::nullopt;
}

void AddToLayout(VmRegion region, PageRange pages) {
  if (_mrl_vm_region_add(region, pages.first, pages.count, kVmBlockFree) != MRL_ST_OK)
    MRL_abort("bd vm");
}

/// In sixteenths of the mapping space. The first two stay the image's own.
void AddDefaultLayout() {
  struct Share {
    VmRegion region;
    uint64_t first;
    uint64_t count;
  };
  constexpr uint64_t kShares = 16;
  constexpr Share kLayout[] = {
      {VmRegion::kGeneral, 2, 1}, {VmRegion::kDevices, 3, 2}, {VmRegion::kHeap, 5, 1},
      {VmRegion::kSpare, 6, 1},   {VmRegion::kRemote, 8, 7},
  };
  const arch::TranslationRegion& space = arch::MappingRegion();
  const uint64_t unit = space.pages() / kShares;
  for (const Share& share : kLayout)
    AddToLayout(share.region, {space.first_page() + share.first * unit, share.count * unit});
}

MRL_status MapStaticRanges() {
  for (const StaticMapping& row : kImageConfig.mmu.static_mappings) {
    const PageRange physical = PagesOf(row.physical_start, row.virtual_end - row.virtual_start);
    const MRL_status status = MRL_mmu_map(
        physical.first, MRL_mmu_page_for_address(row.virtual_start), physical.count, row.flags);
    if (status != MRL_ST_OK) return status;
  }
  return MRL_ST_OK;
}

MapFlags FlagsAt(hal::Address address) {
  return _mrl_mmu_lookup(MRL_mmu_page_for_ptr(address), nullptr);
}

}  // namespace
}  // namespace kernel

using namespace kernel;

hal::Address MRL_vm_map_device(hal::BusAddress physical, size_t size) {
  const VmRegion region =
      BlocksOf(VmRegion::kDevices).empty() ? VmRegion::kGeneral : VmRegion::kDevices;
  return MRL_vm_map_device(region, physical, size, map::kDevice);
}

hal::Address MRL_vm_map_device(VmRegion region, hal::BusAddress physical, size_t size,
                               MapFlags flags) {
  if (region > VmRegion::kSpare) return {};
  const PageRange pages = PagesOf(physical.value(), size);
  LockGuard guard(vm_lock);
  std::optional<uint64_t> page = ShareMapping(BlocksOf(region), pages, flags);
  if (!page) page = NewMapping(region, pages, flags);
  return page ? MRL_mmu_ptr_for_page(*page) + OffsetInPage(physical.value()) : hal::Address{};
}

MRL_status MRL_vm_unmap_device(hal::Address address, size_t size) {
  const PageRange pages = PagesOf(address.value(), size);
  return _mrl_vm_unmap_pages(pages.first, pages.count);
}

MRL_status _mrl_vm_unmap_pages(uint64_t first_page, uint64_t pages) {
  LockGuard guard(vm_lock);
  const std::optional<VmRegion> region = _mrl_vm_region_for_range(first_page, pages);
  if (!region) return MRL_ST_BAD_ARGUMENT;
  if (!IsDirect(*region)) {
    VmBlock* block = BlocksOf(*region).BlockHolding({first_page, pages});
    if (block == nullptr) return MRL_ST_NOT_FOUND;
    if (block->is_free()) return MRL_ST_NOT_READY;
    if (block->references > 1) {
      --block->references;
      return MRL_ST_STILL_REFERENCED;
    }
    if (!BlocksOf(*region).Free(block_pool, *block, {first_page, pages})) return MRL_ST_NO_MEMORY;
  }
  return MRL_mmu_unmap(first_page, pages);
}

uint64_t _mrl_vm_alloc_pages(VmRegion region, uint64_t pages) {
  if (!Exists(region) || IsDirect(region)) return kNoPage;
  LockGuard guard(vm_lock);
  return BlocksOf(region).Allocate(block_pool, pages).value_or(kNoPage);
}

hal::Address _mrl_vm_region_alloc(VmRegion region, size_t size) {
  if (region < VmRegion::kHeap || region > VmRegion::kSpare) return {};
  if (setup_state != SetupState::kDone || !MRL_arch_in_thread_context()) return {};
  const uint64_t page = _mrl_vm_alloc_pages(region, MRL_mmu_pages_for_size(size));
  return page != kNoPage ? MRL_mmu_ptr_for_page(page) : hal::Address{};
}

MRL_status _mrl_vm_region_add(VmRegion region, uint64_t first_page, uint64_t pages,
                              uint32_t block_flags) {
  const PageRange range{first_page, pages};
  if (!Exists(region) || range.end() <= first_page) return MRL_ST_BAD_ARGUMENT;
  if (!_mrl_vm_address_mapped(first_page) || !_mrl_vm_address_mapped(range.end() - 1))
    return MRL_ST_BAD_ARGUMENT;

  LockGuard guard(vm_lock);
  for (const VmRegionBlocks& other : vm_regions) {
    if (other.Overlaps(range)) return MRL_ST_ALREADY_ATTACHED;
  }
  const bool free = (block_flags & kVmBlockFree) != 0 && !IsDirect(region);
  return BlocksOf(region).Add(block_pool, range, free) ? MRL_ST_OK : MRL_ST_NO_MEMORY;
}

MRL_status _mrl_vm_export(uint64_t first_page, uint64_t pages) {
  return _mrl_vm_region_add(VmRegion::kRemote, first_page, pages, 0);
}

std::optional<VmRegion> _mrl_vm_region_for_range(uint64_t first_page, uint64_t pages) {
  LockGuard guard(vm_lock);
  for (uint32_t index = 0; index < kRegionCount; ++index) {
    if (vm_regions[index].Spans({first_page, pages})) return VmRegion{index};
  }
  return std::nullopt;
}

bool _mrl_vm_for_each_mapping(VmRegion region, void (*visit)(void* argument, VmMapping mapping),
                              void* argument) {
  if (!Exists(region) || MRL_lock_try(&vm_lock) != MRL_ST_OK) return false;
  for (const VmBlock& block : BlocksOf(region).blocks()) {
    if (block.is_free()) continue;
    visit(argument,
          {MRL_mmu_ptr_for_page(block.pages.first), block.pages.count * MRL_mmu_get_page_size()});
  }
  MRL_lock_unlock(&vm_lock);
  return true;
}

MRL_status _mrl_vm_virt_to_phys(hal::Address address, hal::BusAddress* physical) {
  *physical = hal::Translate(address).value_or(kNoTranslation);
  return *physical != kNoTranslation ? MRL_ST_OK : MRL_ST_NOT_FOUND;
}

bool _mrl_vm_is_executable(hal::Address address) {
  return (FlagsAt(address) & (map::kKernelExecute | map::kUserExecute)) != 0;
}

bool _mrl_vm_is_normal_mapped(hal::Address address) {
  return (FlagsAt(address) & (map::kMemoryType | map::kKernelRead)) ==
         (map::kWriteBack | map::kKernelRead);
}

bool _mrl_vm_address_mapped(uint64_t page) {
  return __mmu_config.lower.Contains(page, 1) || __mmu_config.upper.Contains(page, 1);
}

MRL_status _mrl_vm_boot_setup() {
  if (setup_state != SetupState::kNotStarted) return MRL_ST_OK;
  setup_state = SetupState::kRunning;
  block_pool.Seed(kImageStorage.vm_blocks);

  const std::span<const VmLayoutRow> MRL_vm_memory_map = kImageConfig.mmu.layout;
  for (const VmLayoutRow& row : MRL_vm_memory_map)
    AddToLayout(row.region, PagesOf(row.start, row.end - row.start));
  if (MRL_vm_memory_map.empty()) AddDefaultLayout();

  const MRL_status status = MapStaticRanges();
  setup_state = SetupState::kDone;
  return status;
}
