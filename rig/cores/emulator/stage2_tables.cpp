/*
 * Builds a three-level tree of 4 KiB-granule descriptors in one flat array of 64-bit entries. Map
 * cuts a range into blocks and pages and stores a leaf for each. EntryFor finds the leaf's place
 * from the root down and hangs in missing tables from AllocateTable, which only moves
 * entries_used_ forward. Whatever lies beyond entries_used_ must be zero, because a zero entry
 * means that nothing is there yet.
 */
#include "rig/cores/emulator/stage2_tables.h"

#include <algorithm>

#include "base/bits.h"
#include "rig/board/failure.h"

namespace rig::emulator {
namespace {

constexpr unsigned kAddressBits = 40;
constexpr unsigned kRootShift = 30;
constexpr unsigned kBlockShift = 21;
constexpr unsigned kPageShift = 12;
constexpr unsigned kIndexBits = 9;
// 1024 entries, twice an ordinary table: stage 2 lets the root consist of adjoining tables.
constexpr size_t kRootEntries = size_t{1} << (kAddressBits - kRootShift);
constexpr size_t kTableEntries = size_t{1} << kIndexBits;
constexpr uint64_t kBlockSize = uint64_t{1} << kBlockShift;

namespace descriptor {
constexpr uint64_t kBlock = 0b01, kTable = 0b11, kPage = 0b11;
constexpr base::Field kAddress{.shift = 12, .width = 36};
/// Normal write-back memory, readable and writable, inner shareable, accessed: the image's own
/// tables alone decide what it may do.
constexpr uint64_t kRam = 0b1111 << 2 | 0b11 << 6 | 0b11 << 8 | 1 << 10;
}  // namespace descriptor

}  // namespace

Stage2Tables::Stage2Tables(std::span<std::byte> memory, uint64_t address)
    : entries_(reinterpret_cast<uint64_t*>(memory.data()), memory.size() / sizeof(uint64_t)),
      address_(address),
      entries_used_(kRootEntries) {}

void Stage2Tables::Clear() {
  // Only used entries can be nonzero, so tables handed out again later start empty.
  std::ranges::fill(entries_.first(entries_used_), 0);
  entries_used_ = kRootEntries;
}

void Stage2Tables::Map(uint64_t bus_address, uint64_t target, uint64_t size) {
  if ((bus_address + size - 1) >> kAddressBits != 0) {
    Fail("RAM at %#lx lies beyond the emulated core's %u address bits", bus_address, kAddressBits);
  }
  while (size != 0) {
    // 0x201000 bytes with both addresses on a 2 MiB boundary become one block, then one page.
    const bool block = (bus_address | target) % kBlockSize == 0 && size >= kBlockSize;
    EntryFor(bus_address, block ? kBlockShift : kPageShift) =
        target | descriptor::kRam | (block ? descriptor::kBlock : descriptor::kPage);
    const uint64_t step = block ? kBlockSize : kPageSize;
    bus_address += step;
    target += step;
    size -= step;
  }
}

uint64_t& Stage2Tables::EntryFor(uint64_t bus_address, unsigned shift) {
  // The recursion ends here: a page asks for shift 12, then 21, then 30.
  if (shift == kRootShift) return entries_[bus_address >> kRootShift];
  uint64_t& parent = EntryFor(bus_address, shift + kIndexBits);
  if (parent == 0) parent = AllocateTable() | descriptor::kTable;
  // With address_ at 0x1000, a table at 0x3000 starts at entry 0x2000 / 8 = 1024, right behind the
  // root.
  const size_t table = ((parent & descriptor::kAddress.mask()) - address_) / sizeof(uint64_t);
  return entries_[table + (bus_address >> shift) % kTableEntries];
}

uint64_t Stage2Tables::AllocateTable() {
  if (entries_used_ + kTableEntries > entries_.size()) {
    Fail("the monitor has no room for more stage-2 tables");
  }
  const uint64_t table = address_ + entries_used_ * sizeof(uint64_t);
  entries_used_ += kTableEntries;
  return table;
}

}  // namespace rig::emulator
