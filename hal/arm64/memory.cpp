// Addresses and pointers on the real processor. They are the same numbers here; the checks ask the
// processor's own translation, so they hold for whatever tables are in force.
#include "hal/memory.h"

#include "base/bits.h"
#include "hal/cpu.h"

namespace hal {
namespace {

/// The smallest granule: checking each such page is enough for any other.
constexpr base::Field kPageOffset{.shift = 0, .width = 12};

/// Runs the stage-1 translation of `address` and answers PAR_EL1.
uint64_t Probe(uint64_t address, Access access) {
  InterruptGuard guard;  // A handler's own probe would overwrite the result.
  if (access == Access::kWrite) {
    asm volatile("at s1e1w, %0" : : "r"(address) : "memory");
  } else {
    asm volatile("at s1e1r, %0" : : "r"(address) : "memory");
  }
  InstructionBarrier();
  return Read<sysreg::kPar>();
}

bool AllMapped(uint64_t first, uint64_t last, Access access) {
  const auto mapped = [access](uint64_t page) {
    return !par::kFailed.in(Probe(page << kPageOffset.width, access));
  };
  const uint64_t last_page = last >> kPageOffset.width;
  // Without tables every address is its own, up to the processor's highest.
  if (!sctlr::kMmu.in(Read<sysreg::kSctlr>())) return mapped(last_page);

  for (uint64_t page = first >> kPageOffset.width; page <= last_page; ++page) {
    if (!mapped(page)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::span<std::byte>> Resolve(Address address, uint64_t length, Access access) {
  const uint64_t first = address.value();
  const uint64_t last = length == 0 ? first : first + (length - 1);
  if (last < first || !AllMapped(first, last, access)) return std::nullopt;
  return std::span(reinterpret_cast<std::byte*>(first), length);
}

std::optional<BusAddress> Translate(Address address) {
  const uint64_t result = Probe(address.value(), Access::kRead);
  if (par::kFailed.in(result)) return std::nullopt;
  return BusAddress((result & par::kPage.mask()) | kPageOffset.in(address.value()));
}

std::optional<BusAddress> BusAddressOf(const void* pointer) {
  return Translate(AddressOf(pointer));
}

Address AddressOf(const void* pointer) { return Address(reinterpret_cast<uintptr_t>(pointer)); }

}  // namespace hal
