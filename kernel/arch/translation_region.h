// One half of the address space and its tree of translation tables, at 4 or 16 KiB pages.
//
// An invalid descriptor keeps its address, so that pages can be switched off and on again by their
// attributes alone. Tables are taken from a pool and never returned. The entry code uses this with
// the MMU off and away from its link address, so nothing here may touch a global.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "kernel/arch/descriptor.h"

namespace kernel::arch {

/// Hands out tables in order, and converts between their pointers and their physical addresses.
class TablePool {
 public:
  /// Asked for more tables when the pool is used up; stops the system when it has none.
  using Refill = std::span<std::byte> (*)(size_t tables_used);

  constexpr TablePool() = default;
  /// `physical` is where `tables` start. Refills must lie at the same distance from their pointers.
  TablePool(std::span<std::byte> tables, uint64_t physical, size_t table_size, Refill refill)
      : unused_(tables),
        physical_offset_(physical - reinterpret_cast<uintptr_t>(tables.data())),
        table_size_(table_size),
        refill_(refill) {}

  /// A table of invalid entries.
  Descriptor* Allocate();
  size_t used() const { return used_; }

  uint64_t PhysicalAddressOf(const Descriptor* table) const {
    return reinterpret_cast<uintptr_t>(table) + physical_offset_;
  }
  Descriptor* TableAt(uint64_t physical) const {
    return reinterpret_cast<Descriptor*>(physical - physical_offset_);
  }

 private:
  std::span<std::byte> unused_;
  uint64_t physical_offset_ = 0;
  size_t table_size_ = 0;
  size_t used_ = 0;
  Refill refill_ = nullptr;
};

enum class Half : uint8_t { kLower, kUpper };

/// The shift of the top-level table of a space of 2^`address_bits` bytes.
constexpr unsigned TopLevelShift(unsigned page_shift, unsigned address_bits) {
  const unsigned bits_per_level = page_shift - 3;
  return page_shift + (address_bits - 1 - page_shift) / bits_per_level * bits_per_level;
}

class TranslationRegion {
 public:
  /// The page or block descriptor that covers an address.
  struct Leaf {
    Descriptor entry;
    unsigned shift;
    uint64_t page_address;  ///< Physical, of the page asked for.
  };

  /// An absent region: it contains nothing.
  constexpr TranslationRegion() = default;
  TranslationRegion(TablePool& pool, Descriptor* root, Half half, unsigned page_shift,
                    unsigned address_bits);

  uint64_t first_page() const { return first_page_; }
  uint64_t pages() const { return pages_; }
  bool Contains(uint64_t page, uint64_t count) const;

  /// Gives `count` pages new attributes, with blocks where alignment allows. Without
  /// `physical_page` each keeps its address.
  void Map(uint64_t page, uint64_t count, std::optional<uint64_t> physical_page,
           Descriptor attributes);
  Leaf Lookup(uint64_t page) const;

 private:
  struct Request {
    uint64_t address;
    uint64_t size;
    std::optional<uint64_t> physical;
    Descriptor attributes;
  };

  void _mrl_mmu_map_level(Request request, Descriptor* table, unsigned shift);
  bool FitsOneEntry(const Request& request, Descriptor entry, unsigned shift) const;
  Descriptor* Descend(Descriptor& entry, unsigned shift);
  Descriptor LeafDescriptor(uint64_t physical, Descriptor attributes, unsigned shift) const;
  bool IsTable(Descriptor entry, unsigned shift) const;
  size_t IndexOf(uint64_t address, unsigned shift) const;
  unsigned bits_per_level() const { return page_shift_ - 3; }

  TablePool* pool_ = nullptr;
  Descriptor* root_ = nullptr;
  unsigned page_shift_ = 0;
  unsigned address_bits_ = 0;
  uint64_t first_page_ = 0;
  uint64_t pages_ = 0;
};

}  // namespace kernel::arch
