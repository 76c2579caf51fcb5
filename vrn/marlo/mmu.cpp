// What the MMU manager needs of this kernel. The kernel owns the tables and has turned translation
// on long before. Host memory has one view, at its bus address; the channels rely on
// its being uncached.
#include "vrn/os/mmu.h"

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/mmu.h"
#include "kernel/core/heap.h"
#include "kernel/core/vm.h"
#include "vrn/link/host_memory.h"
#include "vrn/platform/printed.h"

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/CMMU";

bool IsWireable(hal::Address address, size_t size, const _sMemInfo* info) {
  return info->kind == _sMemInfo::kShared &&
         base::IsAligned<uint64_t>(address.value() | size, MRL_mmu_get_page_size());
}

}  // namespace

void _vrnMMUInit(bool) {}
size_t _vrnMMUGetPageSize() { return MRL_mmu_get_page_size(); }
size_t _vrnMMUGetCacheLineSize() { return MRL_cache_get_line_size(); }
bool _vrnMMUIsShared(hal::Address address, size_t size) { return vrn::InHostWindow(address, size); }
hal::Address BSP_SHARED_CACHED_VIRTUAL_VP(hal::Address address) { return address; }

int _vrnMMUWire(hal::Address address, hal::BusAddress physical, size_t size,
                const _sMemInfo* info) {
  if (!IsWireable(address, size, info)) return CMMU::kBadRequest;
  const kernel::MapFlags flags =
      info->cached ? kernel::map::kData : kernel::map::kReadWrite | kernel::map::kInnerUncached;
  const MRL_status status =
      MRL_mmu_map(MRL_mmu_page_for_address(physical.value()), MRL_mmu_page_for_ptr(address),
                  MRL_mmu_pages_for_size(size), flags);
  if (status == MRL_ST_OK) return 0;
  CLogger::Print("Failed to map shared cached %p -> %p\n", vrn::Printed(address),
                 vrn::Printed(physical));
  return -1;
}

int _vrnMMUUnwire(hal::Address address, size_t size, const _sMemInfo* info) {
  if (!IsWireable(address, size, info)) return CMMU::kBadRequest;
  if (info->cached) MRL_cache_clean_invalidate(address, size);
  return MRL_mmu_unmap(MRL_mmu_page_for_ptr(address), MRL_mmu_pages_for_size(size)) == MRL_ST_OK
             ? 0
             : -1;
}

hal::Address CMMU::MapDevice(hal::BusAddress physical, size_t length) {
  return MRL_vm_map_device(physical, length);
}

/// The pages keep their bus address, so a device can be given any block of the heap as it is.
void CMMU::WireHeap(hal::BusAddress start, size_t length) {
  const uint64_t first = base::AlignUp<uint64_t>(start.value(), wiringPageSize);
  const uint64_t last = base::AlignDown<uint64_t>(start.value() + length, wiringPageSize);
  if (last <= first) return;

  const size_t size = last - first;
  const uint64_t page = MRL_mmu_page_for_address(first);
  constexpr kernel::MapFlags kFlags = kernel::map::kData | kernel::map::kWired;
  VRN_ASSERT(MRL_mmu_map(page, page, MRL_mmu_pages_for_size(size), kFlags) == MRL_ST_OK);
  const auto memory = hal::Resolve(hal::Address(first), size);
  VRN_ASSERT(memory && MRL_heap_add_pool(memory->data(), size) == MRL_ST_OK);
}
