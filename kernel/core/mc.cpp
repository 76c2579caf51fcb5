#include "kernel/core/mc.h"

#include <algorithm>
#include <utility>

#include "base/arithmetic.h"
#include "hal/memory.h"
#include "kernel/arch/cache.h"
#include "kernel/arch/image_storage.h"
#include "kernel/arch/mmu.h"
#include "kernel/core/transients.h"
#include "kernel/core/vm.h"
#include "kernel/interrupts.h"

namespace kernel::mc {
namespace {

constexpr uint32_t kKindMask = 0xFF, kOptionsMask = 0xF00;
constexpr uint32_t kAssumed = 1U << 30, kRemote = 1U << 31;

/// The address of a record that has been claimed and is being filled.
constexpr hal::Address kBeingSetUp{1};
/// The bits that a message to or from the host cuts off an address in the upper space.
constexpr uint64_t kUpperAddressBits = 0xFFFFF00000000000;

uint32_t KindOf(const mrl_mc_cookie& cookie) { return cookie.flags & kKindMask; }
bool Has(const mrl_mc_cookie& cookie, uint32_t flag) { return (cookie.flags & flag) != 0; }
bool IsCached(uint32_t kind) { return kind == kOnDemand || kind == kAlwaysMapped; }
bool IsMappedOnDemand(uint32_t kind) {
  return kind == kOnDemand || kind == kUncached || kind == kCode;
}
bool HostMapsBuffers() { return kImageConfig.cookies.remote_memory == RemoteMemory::kHostMapped; }
bool IsPageAligned(uint64_t value) { return base::IsAligned(value, MRL_mmu_get_page_size()); }

uint32_t WithDefaultKind(uint32_t kind, uint32_t default_kind) {
  kind &= kKindMask | kOptionsMask;
  return (kind & kKindMask) == kDefault ? kind | default_kind : kind;
}

MapFlags MappingFlagsFor(uint32_t kind_and_options) {
  const uint32_t kind = kind_and_options & kKindMask;
  const uint32_t options = kind_and_options & kOptionsMask;
  const MapFlags permissions = (options & kReadOnly) != 0 ? map::kReadOnly : map::kReadWrite;
  if (IsCached(kind) && (options & ~(kReadOnly | kTransient)) == 0) {
    return permissions | ((options & kTransient) != 0 ? map::kTransient : map::kWriteBack);
  }
  if (kind == kUncached && (options & ~kReadOnly) == 0) return permissions | map::kInnerUncached;
  if (kind == kCode && options == 0) return map::kText;
  return map::kNone;
}

// A handle is the record's index plus one.
mrl_mc_handle HandleOf(const mrl_mc_cookie* cookie) {
  return static_cast<mrl_mc_handle>(cookie - kImageStorage.cookies.data() + 1);
}

mrl_mc_cookie* Find(mrl_mc_handle handle) {
  const size_t index = static_cast<size_t>(std::to_underlying(handle)) - 1;
  if (index >= kImageStorage.cookies.size()) return nullptr;
  mrl_mc_cookie& cookie = kImageStorage.cookies[index];
  return cookie.address > kBeingSetUp ? &cookie : nullptr;
}

/// Takes a free record and fills all of it but the virtual address.
mrl_mc_cookie* Claim(hal::BusAddress physical, size_t size, uint32_t flags) {
  InterruptsMasked masked;
  const auto cookie =
      std::ranges::find(kImageStorage.cookies, hal::Address{}, &mrl_mc_cookie::address);
  if (cookie == kImageStorage.cookies.end()) return nullptr;
  *cookie = {.address = kBeingSetUp,
             .pages = MRL_mmu_pages_for_size(physical.value() % MRL_mmu_get_page_size() + size),
             .physical = physical,
             .size = size,
             .flags = flags,
             .mapping_flags = MappingFlagsFor(flags)};
  return &*cookie;
}

/// Gives a remote buffer its virtual range. Only an always-mapped one is reachable at once.
MRL_status Reserve(mrl_mc_cookie& cookie) {
  if (!MRL_arch_in_thread_context()) return MRL_ST_NO_MEMORY;
  const uint64_t page = _mrl_vm_alloc_pages(VmRegion::kRemote, cookie.pages);
  if (page == kNoPage) return MRL_ST_NO_MEMORY;

  const MapFlags flags = KindOf(cookie) == kAlwaysMapped ? cookie.mapping_flags : map::kNone;
  const MRL_status status =
      MRL_mmu_map(MRL_mmu_page_for_address(cookie.physical.value()), page, cookie.pages, flags);
  if (status != MRL_ST_OK) {
    _mrl_vm_unmap_pages(page, cookie.pages);
    return status;
  }
  cookie.address = MRL_mmu_ptr_for_page(page);
  return MRL_ST_OK;
}

MRL_status RegisterHostMapped(hal::Address address, size_t size, mrl_mc_handle* handle,
                              uint32_t requested, uint32_t flags) {
  if (handle == nullptr || !address || (requested & ~(kAlwaysMapped | kTransient)) != 0)
    return MRL_ST_BAD_ARGUMENT;
  mrl_mc_cookie* cookie = Claim(hal::BusAddress(address.value()), size, flags);
  if (cookie == nullptr) return MRL_ST_NO_MEMORY;
  cookie->address = address;
  *handle = HandleOf(cookie);
  return MRL_ST_OK;
}

MRL_status _mrl_mc_update_mapping(const mrl_mc_cookie& cookie, MapFlags flags) {
  return _mrl_mmu_update_mapping(MRL_mmu_page_for_ptr(cookie.address), cookie.pages, flags);
}

MRL_status CheckSubRange(const mrl_mc_cookie* cookie, size_t offset, size_t length) {
  if (cookie == nullptr) return MRL_ST_BAD_ARGUMENT;
  if (KindOf(*cookie) == kUncached || KindOf(*cookie) == kCode) return MRL_ST_NOT_SUPPORTED;
  const bool whole_lines =
      base::IsAligned<size_t>(offset | length, __arm_cache_info.largest_line_size);
  return whole_lines ? MRL_ST_OK : MRL_ST_BAD_ARGUMENT;
}

bool IsReachable(const mrl_mc_cookie& cookie) {
  return !IsMappedOnDemand(KindOf(cookie)) || Has(cookie, kAssumed);
}

}  // namespace
}  // namespace kernel::mc

using namespace kernel::mc;

MRL_status MRL_mc_register_remote(hal::BusAddress physical, size_t size, hal::Address* address,
                                  mrl_mc_handle* handle, uint32_t kind) {
  if (address == nullptr || handle == nullptr) return MRL_ST_BAD_ARGUMENT;
  *address = {};
  *handle = mrl_mc_handle::kNone;
  if (HostMapsBuffers() && physical) {
    return _mrl_mc_assume_region(hal::Address(physical.value() | kUpperAddressBits), size, address,
                                 handle, kind);
  }
  if (!physical || !IsPageAligned(physical.value()) || !IsPageAligned(size))
    return MRL_ST_BAD_ALIGNMENT;

  mrl_mc_cookie* cookie = Claim(physical, size, WithDefaultKind(kind, kOnDemand) | kRemote);
  if (cookie == nullptr) return MRL_ST_NO_MEMORY;
  if (const MRL_status status = Reserve(*cookie); status != MRL_ST_OK) {
    cookie->address = {};
    return status;
  }
  if (Has(*cookie, kTransient)) kernel::FollowHostWithTransients();
  *address = cookie->address;
  *handle = HandleOf(cookie);
  return MRL_ST_OK;
}

MRL_status MRL_mc_register_local(hal::Address address, size_t size, mrl_mc_handle* handle,
                                 uint32_t kind) {
  if (handle == nullptr) return MRL_ST_BAD_ARGUMENT;
  *handle = mrl_mc_handle::kNone;
  if (HostMapsBuffers()) return _mrl_mc_register_region(address, size, handle, kind);
  hal::BusAddress physical;
  if (!address || _mrl_vm_virt_to_phys(address, &physical) != MRL_ST_OK) return MRL_ST_BAD_ARGUMENT;

  const uint32_t flags = WithDefaultKind(kind, kAlwaysMapped);
  kind = flags & kKindMask;
  const bool whole_pages = IsPageAligned(address.value()) && IsPageAligned(size);
  if ((kind == kOnDemand || kind == kUncached) && !whole_pages) return MRL_ST_BAD_ALIGNMENT;

  mrl_mc_cookie* cookie = Claim(physical, size, flags);
  if (cookie == nullptr) return MRL_ST_NO_MEMORY;
  cookie->address = address;
  if (kind == kUncached || kind == kCode) MRL_cache_clean_invalidate(address, size);
  *handle = HandleOf(cookie);
  return MRL_ST_OK;
}

MRL_status MRL_mc_register_local(void* buffer, size_t size, mrl_mc_handle* handle, uint32_t kind) {
  return MRL_mc_register_local(buffer != nullptr ? hal::AddressOf(buffer) : hal::Address{}, size,
                               handle, kind);
}

MRL_status _mrl_mc_assume_region(hal::Address address, size_t size, hal::Address* mapped,
                                 mrl_mc_handle* handle, uint32_t flags) {
  if (mapped == nullptr) return MRL_ST_BAD_ARGUMENT;
  const MRL_status status =
      RegisterHostMapped(address, size, handle, flags, kAlwaysMapped | kRemote);
  if (status == MRL_ST_OK) *mapped = address;
  return status;
}

MRL_status _mrl_mc_register_region(hal::Address address, size_t size, mrl_mc_handle* handle,
                                   uint32_t flags) {
  return RegisterHostMapped(address, size, handle, flags, kAlwaysMapped);
}

MRL_status MRL_mc_unregister(mrl_mc_handle handle) {
  mrl_mc_cookie* cookie = Find(handle);
  if (cookie == nullptr) return MRL_ST_BAD_ARGUMENT;

  MRL_status status = MRL_ST_OK;
  if (!Has(*cookie, kRemote)) {
    if (KindOf(*cookie) != kAlwaysMapped)
      status = _mrl_mc_update_mapping(*cookie, kernel::map::kData);
    MRL_cache_clean_invalidate(cookie->address, cookie->size);
  } else if (!HostMapsBuffers()) {
    status = MRL_vm_unmap_device(cookie->address, cookie->size);
  }
  cookie->address = {};
  return status;
}

MRL_status MRL_mc_assume(mrl_mc_handle handle) {
  mrl_mc_cookie* cookie = Find(handle);
  if (cookie == nullptr) return MRL_ST_BAD_ARGUMENT;

  if (IsMappedOnDemand(KindOf(*cookie))) {
    const MRL_status status = _mrl_mc_update_mapping(*cookie, cookie->mapping_flags);
    if (status != MRL_ST_OK) return status;
  } else if (KindOf(*cookie) == kAlwaysMapped) {
    MRL_dcache_invalidate(cookie->address, cookie->size);
  } else {
    return MRL_ST_NOT_SUPPORTED;
  }
  cookie->flags |= kAssumed;
  return MRL_ST_OK;
}

MRL_status MRL_mc_release(mrl_mc_handle handle, bool written) {
  mrl_mc_cookie* cookie = Find(handle);
  if (cookie == nullptr) return MRL_ST_BAD_ARGUMENT;

  const uint32_t kind = KindOf(*cookie);
  if (!IsReachable(*cookie) && Has(*cookie, kRemote)) {
    // Nothing of it is cached, and maintenance on an unmapped page would fault.
  } else if (kind == kCode) {
    _mrl_cache_sync_instructions(cookie->address, cookie->size);
  } else if (IsCached(kind) && written && !Has(*cookie, kReadOnly)) {
    MRL_cache_clean_invalidate(cookie->address, cookie->size);
  } else if (IsCached(kind)) {
    MRL_dcache_invalidate(cookie->address, cookie->size);
  }
  cookie->flags &= ~kAssumed;
  return IsMappedOnDemand(kind) ? _mrl_mc_update_mapping(*cookie, kernel::map::kNone) : MRL_ST_OK;
}

MRL_status _mrl_mc_invalidate_range(mrl_mc_handle handle, size_t offset, size_t length) {
  const mrl_mc_cookie* cookie = Find(handle);
  MRL_status status = CheckSubRange(cookie, offset, length);
  if (status == MRL_ST_OK && !IsReachable(*cookie)) status = MRL_mc_assume(handle);
  if (status == MRL_ST_OK) MRL_dcache_invalidate(cookie->address + offset, length);
  return status;
}

MRL_status _mrl_mc_clean_range(mrl_mc_handle handle, size_t offset, size_t length) {
  const mrl_mc_cookie* cookie = Find(handle);
  if (const MRL_status status = CheckSubRange(cookie, offset, length); status != MRL_ST_OK)
    return status;
  if (!IsReachable(*cookie)) return MRL_ST_NOT_READY;
  if (!Has(*cookie, kReadOnly)) MRL_cache_clean_invalidate(cookie->address + offset, length);
  return MRL_ST_OK;
}

MRL_status _mrl_mc_map(mrl_mc_handle handle, kernel::MapFlags flags) {
  const mrl_mc_cookie* cookie = Find(handle);
  return cookie != nullptr ? _mrl_mc_update_mapping(*cookie, flags) : MRL_ST_BAD_ARGUMENT;
}

const mrl_mc_cookie* _mrl_mc_record(mrl_mc_handle handle) { return Find(handle); }

std::span<std::byte> _mrl_mc_bytes(mrl_mc_handle handle) {
  const mrl_mc_cookie* cookie = Find(handle);
  if (cookie == nullptr) return {};
  const hal::Access access = Has(*cookie, kReadOnly) ? hal::Access::kRead : hal::Access::kWrite;
  return hal::Resolve(cookie->address, cookie->size, access).value_or(std::span<std::byte>{});
}

size_t _mrl_mc_page_size() {
  return std::max<size_t>(_mrl_patch_MRL_mc_remote_alignment.Read(), MRL_mmu_get_page_size());
}
