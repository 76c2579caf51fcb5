#include "kernel/arch/translation_region.h"

#include <algorithm>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "hal/cache.h"
#include "hal/cpu.h"

namespace kernel::arch {
namespace {

using descriptor::kAddress;
using descriptor::kTableOrPage;
using descriptor::kValid;

/// The architecture has no blocks above 1 GiB.
constexpr unsigned kLargestBlockShift = 30;

}  // namespace

Descriptor* TablePool::Allocate() {
  if (unused_.empty()) unused_ = refill_(used_);
  auto* table = reinterpret_cast<Descriptor*>(unused_.data());
  unused_ = unused_.subspan(table_size_);
  ++used_;
  std::fill_n(table, table_size_ / sizeof(Descriptor), 0);
  return table;
}

TranslationRegion::TranslationRegion(TablePool& pool, Descriptor* root, Half half,
                                     unsigned page_shift, unsigned address_bits)
    : pool_(&pool),
      root_(root),
      page_shift_(page_shift),
      address_bits_(address_bits),
      first_page_(half == Half::kUpper ? ~base::LowBits(address_bits) >> page_shift : 0),
      pages_(uint64_t{1} << (address_bits - page_shift)) {}

bool TranslationRegion::Contains(uint64_t page, uint64_t count) const {
  return page - first_page_ < pages_ && base::Fits(page - first_page_, count, pages_);
}

void TranslationRegion::Map(uint64_t page, uint64_t count, std::optional<uint64_t> physical_page,
                            Descriptor attributes) {
  Request request{
      .address = page << page_shift_, .size = count << page_shift_, .attributes = attributes};
  if (physical_page) request.physical = *physical_page << page_shift_;
  _mrl_mmu_map_level(request, root_, TopLevelShift(page_shift_, address_bits_));
  hal::DataBarrier();
  hal::InstructionBarrier();
}

TranslationRegion::Leaf TranslationRegion::Lookup(uint64_t page) const {
  const uint64_t address = page << page_shift_;
  unsigned shift = TopLevelShift(page_shift_, address_bits_);
  Descriptor entry = root_[IndexOf(address, shift)];
  while (IsTable(entry, shift)) {
    shift -= bits_per_level();
    entry = pool_->TableAt(entry & kAddress.mask())[IndexOf(address, shift)];
  }
  return {entry, shift, (entry & kAddress.mask()) + (address & base::LowBits(shift))};
}

void TranslationRegion::_mrl_mmu_map_level(Request request, Descriptor* table, unsigned shift) {
  const uint64_t entry_size = uint64_t{1} << shift;
  while (request.size != 0) {
    Descriptor& entry = table[IndexOf(request.address, shift)];
    Request part = request;
    part.size = std::min(request.size, entry_size - request.address % entry_size);

    if (entry == 0 && !part.physical) {
      // Never mapped: there is nothing to switch off, and no address to keep.
    } else if (FitsOneEntry(part, entry, shift)) {
      const uint64_t physical = part.physical.value_or(entry & kAddress.mask());
      base::WriteOnce(entry, LeafDescriptor(physical, part.attributes, shift));
      hal::InvalidateTlb(hal::Address(part.address));
    } else {
      _mrl_mmu_map_level(part, Descend(entry, shift), shift - bits_per_level());
    }

    request.address += part.size;
    request.size -= part.size;
    if (request.physical) *request.physical += part.size;
  }
}

// A block never replaces a table: the table would be lost to the pool.
bool TranslationRegion::FitsOneEntry(const Request& request, Descriptor entry,
                                     unsigned shift) const {
  const uint64_t entry_size = uint64_t{1} << shift;
  return shift <= kLargestBlockShift && !IsTable(entry, shift) && request.size == entry_size &&
         base::IsAligned(request.physical.value_or(0), entry_size);
}

Descriptor* TranslationRegion::Descend(Descriptor& entry, unsigned shift) {
  if (IsTable(entry, shift)) return pool_->TableAt(entry & kAddress.mask());

  Descriptor* table = pool_->Allocate();
  if (entry != 0) {
    // Split the block: the new table says the same in smaller pieces.
    const unsigned lower_shift = shift - bits_per_level();
    for (uint64_t i = 0; i < uint64_t{1} << bits_per_level(); ++i) {
      const uint64_t physical = (entry & kAddress.mask()) + (i << lower_shift);
      table[i] = LeafDescriptor(physical, entry & ~kAddress.mask(), lower_shift);
    }
  }
  hal::DataBarrier();
  base::WriteOnce(entry, pool_->PhysicalAddressOf(table) | kTableOrPage.mask() | kValid.mask());
  hal::InvalidateTlb();
  return table;
}

Descriptor TranslationRegion::LeafDescriptor(uint64_t physical, Descriptor attributes,
                                             unsigned shift) const {
  return kTableOrPage.with((physical & kAddress.mask()) | attributes, shift == page_shift_);
}

bool TranslationRegion::IsTable(Descriptor entry, unsigned shift) const {
  return shift != page_shift_ && kValid.in(entry) && kTableOrPage.in(entry);
}

size_t TranslationRegion::IndexOf(uint64_t address, unsigned shift) const {
  return (address & base::LowBits(address_bits_)) >> shift & base::LowBits(bits_per_level());
}

}  // namespace kernel::arch
