/*
 * Decides whether an address named from outside may be touched, then resolves it, wires it or
 * maintains the cache over it. The window in kLinkParameters is accepted at its plain address and
 * at its cached alias. A ScopedHostRecord must also keep clear of the range given to
 * SetOwnHostMemory, which is tested only from that call on.
 */
#include "vrn/link/host_memory.h"

#include <utility>

#include "hal/memory.h"
#include "vrn/os/mmu.h"
#include "vrn/os/os.h"

namespace vrn {

bool InHostWindow(hal::Address address, uint64_t length) {
  const AddressRange& plain = kLinkParameters.host_window;
  const AddressRange cached{BSP_SHARED_CACHED_VIRTUAL_VP(plain.base), plain.size};
  return plain.Contains(address, length) || cached.Contains(address, length);
}

namespace {

constinit AddressRange own_memory;

/// Whether any of the range is the processor's own, in either view. The range is host memory.
bool OverlapsOwnMemory(hal::Address address, uint64_t length) {
  // An empty range overlaps nothing; without this test, one whose base lay inside the record would
  // count as an overlap.
  if (own_memory.size == 0) return false;
  const uint64_t begin = address.value();
  for (const uint64_t own :
       {own_memory.base.value(), BSP_SHARED_CACHED_VIRTUAL_VP(own_memory.base).value()}) {
    // Both ranges are half-open: own memory at 0x1000 of size 0x100 does not meet a record that
    // ends at 0x1000 or begins at 0x1100.
    if (begin < own + own_memory.size && own < begin + length) return true;
  }
  return false;
}

}  // namespace

void SetOwnHostMemory(AddressRange range) { own_memory = range; }

std::optional<std::span<std::byte>> ResolveHostMemory(hal::Address address, uint64_t length) {
  if (!InHostWindow(address, length)) return std::nullopt;
  return hal::Resolve(address, length);
}

ScopedHostRecord::ScopedHostRecord(hal::Address address, size_t length)
    : address_(address), length_(length) {
  if (!InHostWindow(address, length) || OverlapsOwnMemory(address, length)) return;
  CMMU& mmu = *CMMU::instance;
  // Only a wiring that succeeded, with the answer 0, is remembered, so that Release undoes nothing
  // that was not done.
  wired_ = mmu.IsPageWiringEnabled() && mmu.WireShared(address, length, 0, __LINE__) == 0;
  bytes_ = hal::Resolve(address, length);
  if (bytes_) InvalidateDataCacheRange(address, length);
}

ScopedHostRecord::~ScopedHostRecord() { Release(); }

void ScopedHostRecord::Release() {
  bytes_.reset();
  if (std::exchange(wired_, false)) CMMU::instance->UnwireShared(address_, length_, 0, __LINE__);
}

void CleanHostMemory(hal::Address address, size_t length) {
  if (ResolveHostMemory(address, length)) WriteBackDataCacheRange(address, length);
}

void InvalidateHostMemory(hal::Address address, size_t length) {
  if (ResolveHostMemory(address, length)) InvalidateDataCacheRange(address, length);
}

}  // namespace vrn
