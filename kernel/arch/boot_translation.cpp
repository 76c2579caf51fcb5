#include "kernel/arch/boot_translation.h"

#include "hal/cache.h"
#include "hal/cpu.h"

namespace kernel::arch {
namespace {

constexpr base::Field kInnerCaching0{.shift = 8, .width = 2},
    kInnerCaching1{.shift = 24, .width = 2};
constexpr uint64_t kWalksWriteBack = 1;
constexpr base::Field kPhysicalRange{.shift = 0, .width = 3};  // Of ID_AA64MMFR0_EL1.

uint64_t Granules(unsigned page_shift) {
  using namespace hal::tcr;
  if (page_shift == 12) return kGranule0.of(kGranule0Of4K) | kGranule1.of(kGranule1Of4K);
  return kGranule0.of(kGranule0Of16K) | kGranule1.of(kGranule1Of16K);
}

}  // namespace

void BuildBootTranslation(const ImageSpace& space, std::span<std::byte> tables,
                          uint64_t tables_physical, PlacedSegment text, PlacedSegment data) {
  const unsigned shift = space.page_shift;
  const uint64_t page_size = uint64_t{1} << shift;
  TablePool pool(tables, tables_physical, page_size, nullptr);
  TranslationRegion region(pool, pool.Allocate(), space.half, shift, space.address_bits);

  const auto map = [&](PlacedSegment segment, Descriptor attributes) {
    const uint64_t pages = base::DivideRoundingUp(segment.size, page_size);
    region.Map(segment.address >> shift, pages, segment.physical >> shift, attributes);
  };
  map(text, kBootTextAttributes);
  map(data, kBootDataAttributes);
  // The window page gets its table now, while tables can still be had from here.
  map({.address = base::AlignUp(data.address + data.size, page_size), .physical = 0, .size = 1}, 0);
}

void SelectBootTranslation(const ImageSpace& space, uint64_t root) {
  using namespace hal::tcr;
  const uint64_t physical_range = kPhysicalRange.in(hal::Read<hal::sysreg::kIdAa64Mmfr0>());
  const uint64_t no_walks = Granules(space.page_shift) | kPhysicalSize.of(physical_range) |
                            kNoWalks0.mask() | kNoWalks1.mask();

  hal::Write<hal::sysreg::kMair>(kMemoryAttributes);
  if (space.half == Half::kLower) {
    hal::Write<hal::sysreg::kTtbr0>(root);
  } else {
    hal::Write<hal::sysreg::kTtbr1>(root);
  }
  hal::Write<hal::sysreg::kTcr>(WithWalksEnabled(no_walks, space.half, space.address_bits));
  hal::InvalidateTlb();
}

uint64_t WithWalksEnabled(uint64_t control, Half half, unsigned address_bits) {
  using namespace hal::tcr;
  const bool lower = half == Half::kLower;
  control = (lower ? kSizeOffset0 : kSizeOffset1).with(control, 64 - address_bits);
  control = (lower ? kInnerCaching0 : kInnerCaching1).with(control, kWalksWriteBack);
  return (lower ? kNoWalks0 : kNoWalks1).with(control, false);
}

}  // namespace kernel::arch
