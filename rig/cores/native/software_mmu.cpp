/*
 * Turns an image's virtual addresses into bus addresses by walking the descriptor tables that the
 * registers point to on the bus. Configure takes over the registers and drops what was remembered;
 * Translate answers from a small cache of 4 KiB pages and calls Walk on a miss. Walk asks SpaceOf
 * for the root, address width and page size, then descends level by level. A failed walk comes
 * back empty and is not remembered, so the next call walks again.
 */
#include "rig/cores/native/software_mmu.h"

#include "base/bits.h"
#include "hal/wire/system_registers.h"

namespace rig {
namespace {

namespace tcr = hal::tcr;

constexpr unsigned kShift4K = 12, kShift16K = 14;
constexpr unsigned kDescriptorShift = 3;
constexpr uint64_t kOutputAddressMask = base::LowBits(48);

namespace descriptor {
inline constexpr base::Bit kValid{0}, kTableOrPage{1}, kReadOnly{7}, kAccessed{10};
}

/// The half of the address space that an address lies in.
struct Space {
  uint64_t root;
  unsigned address_bits;
  unsigned page_shift;
};

std::optional<Space> SpaceOf(uint64_t address, const SoftwareMmu::Registers& registers) {
  const uint64_t control = registers.tcr;
  const bool upper = static_cast<int64_t>(address) < 0;
  if ((upper ? tcr::kNoWalks1 : tcr::kNoWalks0).in(control)) return std::nullopt;

  const unsigned bits = 64 - (upper ? tcr::kSizeOffset1 : tcr::kSizeOffset0).in(control);
  // With 48 address bits, a lower address must have bits 48-63 clear and an upper one must have
  // them all set, which the complement lets the same mask test. Addresses in between belong to
  // neither half.
  if (((upper ? ~address : address) & ~base::LowBits(bits)) != 0) return std::nullopt;

  const bool large = upper ? tcr::kGranule1.in(control) == tcr::kGranule1Of16K
                           : tcr::kGranule0.in(control) == tcr::kGranule0Of16K;
  const uint64_t root = (upper ? registers.ttbr1 : registers.ttbr0) & kOutputAddressMask;
  return Space{root & ~base::LowBits(kDescriptorShift), bits, large ? kShift16K : kShift4K};
}

}  // namespace

void SoftwareMmu::Configure(const Registers& registers) {
  registers_ = registers;
  Invalidate();
}

std::optional<SoftwareMmu::Translation> SoftwareMmu::Translate(uint64_t address) {
  if (!hal::sctlr::kMmu.in(registers_.sctlr)) {
    return Translation{.bus_address = address, .extent = UINT64_MAX, .writable = true};
  }
  const uint64_t page = address >> kShift4K;
  Remembered& entry = remembered_[page % remembered_.size()];
  // Raising epoch_ makes all entries stale without touching the array, and since it starts at 1
  // the zeroed entries do not match either. Pages 256 apart share an entry and evict each other.
  if (entry.epoch != epoch_ || entry.page != page) {
    const std::optional<Translation> walked = Walk(page << kShift4K);
    if (!walked) return std::nullopt;
    entry = {.epoch = epoch_, .page = page, .translation = *walked};
  }
  const uint64_t offset = address & base::LowBits(kShift4K);
  return Translation{.bus_address = entry.translation.bus_address + offset,
                     .extent = entry.translation.extent - offset,
                     .writable = entry.translation.writable};
}

std::optional<SoftwareMmu::Translation> SoftwareMmu::Walk(uint64_t address) {
  const std::optional<Space> space = SpaceOf(address, registers_);
  if (!space) return std::nullopt;
  address &= base::LowBits(space->address_bits);

  const unsigned level_bits = space->page_shift - kDescriptorShift;
  // Finds the top level. With 4 KiB pages a level resolves 9 bits, so 39 address bits take the
  // shift from 12 through 21 to 30, where the walk starts.
  unsigned shift = space->page_shift;
  while (shift + level_bits < space->address_bits) shift += level_bits;

  for (uint64_t table = space->root;; shift -= level_bits) {
    const uint64_t index = base::Field{.shift = shift, .width = level_bits}.in(address);
    const auto slot = bus_.TryBytes(table + (index << kDescriptorShift), sizeof(uint64_t));
    // A descriptor that the bus cannot supply counts as 0, hence as invalid.
    const uint64_t entry = slot ? *base::Load<uint64_t>(*slot) : 0;
    if (!descriptor::kValid.in(entry)) return std::nullopt;

    const bool last_level = shift == space->page_shift;
    if (!last_level && descriptor::kTableOrPage.in(entry)) {
      table = entry & kOutputAddressMask & ~base::LowBits(space->page_shift);
      continue;
    }
    // The same bit must be set on the last level, while above it a clear bit marks a block, which
    // maps 2 MiB at shift 21.
    if (last_level && !descriptor::kTableOrPage.in(entry)) return std::nullopt;
    if (!descriptor::kAccessed.in(entry)) return std::nullopt;

    const uint64_t offset = address & base::LowBits(shift);
    return Translation{.bus_address = (entry & kOutputAddressMask & ~base::LowBits(shift)) + offset,
                       .extent = (uint64_t{1} << shift) - offset,
                       .writable = !descriptor::kReadOnly.in(entry)};
  }
}

}  // namespace rig
