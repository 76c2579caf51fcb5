// The calls of hal/ that are not inline, passed on to the rig's processor.
#include "hal/cache.h"
#include "hal/cpu.h"
#include "hal/memory.h"

namespace hal {
namespace {

// Keeps an empty answer empty, so a caller can tell a failed translation from bus address 0.
std::optional<BusAddress> Typed(std::optional<uint64_t> address) {
  if (!address) return std::nullopt;
  return BusAddress(*address);
}

}  // namespace

void Stop() { port::processor->Stop(); }

// Access shrinks to one bit here: anything but kWrite is asked for as a read.
std::optional<std::span<std::byte>> Resolve(Address address, uint64_t length, Access access) {
  return port::processor->Resolve(address.value(), length, access == Access::kWrite);
}

std::optional<BusAddress> Translate(Address address) {
  return Typed(port::processor->Translate(address.value()));
}

std::optional<BusAddress> BusAddressOf(const void* pointer) {
  return Typed(port::processor->BusAddressOf(pointer));
}

Address AddressOf(const void* pointer) { return Address(port::processor->AddressOf(pointer)); }

// Empty, so that code written for both ports, such as the probe's SharedMemory, can call these
// unconditionally.
void MaintainDataCache(CacheOperation, Address, size_t) {}
void MaintainDataCache(CacheOperation, const void*, size_t) {}
void MaintainWholeDataCache(CacheOperation) {}
void InvalidateInstructionCache() {}

void InvalidateTlb() { port::processor->InvalidateTlb(); }
// The address is dropped, since Processor can only discard every translation.
void InvalidateTlb(Address) { port::processor->InvalidateTlb(); }

}  // namespace hal
