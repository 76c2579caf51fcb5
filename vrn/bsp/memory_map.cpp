// The camera board's address map, and what the framework's MMU manager and host link need to know
// of it. Everything is mapped at its physical address; memory has a second view at bit 32.
#include "vrn/bsp/wire/memory_map.h"

#include "base/arithmetic.h"
#include "vrn/bsp/page_tables.h"
#include "vrn/bsp/processor.h"
#include "vrn/link/host_memory.h"
#include "vrn/os/environment.h"
#include "vrn/os/mmu.h"

using bsp::kPageSize;
using bsp::MapEntry;
using bsp::MemoryType;
using namespace bsp::wire;

constinit const vrn::LinkParameters vrn::kLinkParameters = {
    .host_window = {hal::Address(kSharedBase), kSharedSize},
    .peer_registers = {hal::Address(kPeerRegistersBase), kPeerRegistersSize},
};

namespace {

constexpr char kLogSource[] = "./vrn64_rtxc/vrn/rtxc/vrnMMU";

constexpr MapEntry InPlace(uint64_t base, uint64_t size, MemoryType type) {
  return {
      .physical = hal::BusAddress(base), .address = hal::Address(base), .size = size, .type = type};
}

/// With page wiring it starts inaccessible, in single pages.
MapEntry HostMemory(hal::Address view, MemoryType type, bool page_wiring) {
  return {.physical = hal::BusAddress(kSharedBase),
          .address = view,
          .size = kSharedSize,
          .blocks = !page_wiring,
          .type = page_wiring ? MemoryType::kNoAccess : type};
}

bool IsWholePages(const MapEntry& entry) {
  const uint64_t all = entry.physical.value() | entry.address.value() | entry.size;
  return entry.physical && entry.address && entry.size != 0 && base::IsAligned(all, kPageSize);
}

/// `refusal` is what to log for memory that is not the host's.
int Reconfigure(const MapEntry& entry, const _sMemInfo* info, const char* refusal) {
  if (!info || info->cached > 1 || !IsWholePages(entry)) return CMMU::kBadRequest;
  if (info->kind == _sMemInfo::kShared) return MMUReconfigure(entry);
  if (info->kind == _sMemInfo::kLocal || info->kind == _sMemInfo::kDevice) {
    CLogger::Error("ERR: ", kLogSource, __LINE__, refusal, info->kind);
  }
  return CMMU::kBadRequest;
}

}  // namespace

void BSP_mmu_init(bool page_wiring) {
  constexpr uint64_t kUsable = kRamBase + kPageSize;
  constexpr hal::Address kHost(kSharedBase);
  const MapEntry _memoryTable[] = {
      InPlace(kRamBase, kPageSize, MemoryType::kNoAccess),
      {.physical = hal::BusAddress(kUsable),
       .address = hal::Address(kUsable),
       .size = kRamSize - kPageSize,
       .executable = true,
       .type = MemoryType::kCached},
      {.physical = hal::BusAddress(kUsable),
       .address = hal::Address(kUsable | kOtherView.mask()),
       .size = kRamSize - kPageSize,
       .type = MemoryType::kUncached},
      HostMemory(kHost, MemoryType::kUncached, page_wiring),
      HostMemory(BSP_SHARED_CACHED_VIRTUAL_VP(kHost), MemoryType::kCached, page_wiring),
      InPlace(kPeerRegistersBase, kPeerRegistersSize, MemoryType::kDevice),
      InPlace(kIspRegistersBase, kIspRegistersSize, MemoryType::kDevice),
      InPlace(kUartBase, kPageSize, MemoryType::kDevice),
      InPlace(kCountersBase, kPageSize, MemoryType::kDevice),
  };
  MMUInit(_memoryTable);
}

hal::Address BSP_SHARED_CACHED_VIRTUAL_VP(hal::Address address) {
  return hal::Address(kOtherView.with(address.value(), !CEnvironment::IsDiagsImage()));
}

void _vrnMMUInit(bool page_wiring) { BSP_mmu_init(page_wiring); }

int _vrnMMUWire(hal::Address address, hal::BusAddress physical, size_t size,
                const _sMemInfo* info) {
  const MemoryType type = info && info->cached ? MemoryType::kCached : MemoryType::kUncached;
  return Reconfigure({.physical = physical, .address = address, .size = size, .type = type}, info,
                     "Wiring is currently disabled for mem type %d\n");
}

int _vrnMMUUnwire(hal::Address address, size_t size, const _sMemInfo* info) {
  const MapEntry entry{.physical = MMUPhysicalAddress(address),
                       .address = address,
                       .size = size,
                       .type = MemoryType::kNoAccess};
  return Reconfigure(entry, info, "Unwiring is currently disabled for mem type %d\n");
}

size_t _vrnMMUGetPageSize() { return kPageSize; }

size_t _vrnMMUGetCacheLineSize() { return ArmDataCacheLineLength(); }

bool _vrnMMUIsShared(hal::Address address, size_t) { return vrn::InHostWindow(address, 1); }
