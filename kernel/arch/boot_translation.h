// The translation under which the image first runs. Its tables lie in `_mrl_boot` and stay in use:
// the kernel's own map grows from them, and a resume finds them as they were left.
//
// This runs with the MMU off and away from the link address, so it must not touch a global.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/arithmetic.h"
#include "kernel/arch/translation_region.h"
#include "kernel/image_config.h"

namespace kernel::arch {

inline constexpr Descriptor kBootTextAttributes = 0x0000000000000483;
inline constexpr Descriptor kBootDataAttributes = 0x0060000000000403;
inline constexpr Descriptor kBootWindowAttributes = 0x0060000000000483;

/// The space in which the image itself lies.
struct ImageSpace {
  static constexpr unsigned kSmallLowerSpaceBits = 25;

  constexpr ImageSpace(TtbrSelection selection, unsigned kernel_address_bits, unsigned page_shift)
      : half(selection == TtbrSelection::kUpper ? Half::kUpper : Half::kLower),
        address_bits(selection == TtbrSelection::kBoth ? kSmallLowerSpaceBits
                                                       : kernel_address_bits),
        page_shift(page_shift) {}

  Half half;
  unsigned address_bits;
  unsigned page_shift;
};

constexpr size_t BootTableCount(const MmuConfig& mmu) {
  const ImageSpace space(mmu.selection, mmu.address_bits, mmu.page_shift);
  const unsigned bits_per_level = mmu.page_shift - 3;
  size_t count = 1;
  for (unsigned shift = TopLevelShift(mmu.page_shift, space.address_bits); shift > mmu.page_shift;
       shift -= bits_per_level) {
    count += base::DivideRoundingUp(mmu.boot_map_size, uint64_t{1} << shift);
  }
  return count;
}

/// A piece of the image: where it is linked and where it lies.
struct PlacedSegment {
  uint64_t address;
  uint64_t physical;
  uint64_t size;
};

/// `tables_physical` is the physical address of `tables`, whose first becomes the top level.
void BuildBootTranslation(const ImageSpace& space, std::span<std::byte> tables,
                          uint64_t tables_physical, PlacedSegment text, PlacedSegment data);

/// Sets the memory attributes, and lets the processor walk `root` for `space` and nothing for the
/// other half. The MMU stays as it is.
void SelectBootTranslation(const ImageSpace& space, uint64_t root);

/// TCR_EL1 with the walks of one half enabled, as write-back accesses.
uint64_t WithWalksEnabled(uint64_t control, Half half, unsigned address_bits);

}  // namespace kernel::arch
