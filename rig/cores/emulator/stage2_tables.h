// The stage-2 translation tables, which give the image the board's RAM at the board's addresses.
// Whatever they leave out traps to the rig.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace rig::emulator {

class Stage2Tables {
 public:
  static constexpr uint64_t kPageSize = 4096;

  /// Builds in `memory`, which is zeroed and which QEMU has at `address`.
  Stage2Tables(std::span<std::byte> memory, uint64_t address);

  void Clear();

  /// Puts `size` bytes that QEMU has at `target` at `bus_address`. All are multiples of a page.
  void Map(uint64_t bus_address, uint64_t target, uint64_t size);

 private:
  /// The entry that covers `bus_address` at the level whose entries span 2^`shift` bytes.
  uint64_t& EntryFor(uint64_t bus_address, unsigned shift);
  uint64_t AllocateTable();

  std::span<uint64_t> entries_;
  uint64_t address_;
  size_t entries_used_;
};

}  // namespace rig::emulator
