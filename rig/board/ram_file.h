// The one sparse file that holds all of a board's RAM, so that an emulator can map the same bytes.
// It has no name, and so vanishes with the last process that has it open.
//
// Making the file, touching its pages for the first time and unmapping them cost a test more than
// its image's boot does, so a board that goes leaves its file, cleared, to the next one of the
// process: the next board finds the pages zeroed and mapped already, as a fresh file reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/units.h"

namespace rig {

class RamFile {
 public:
  static constexpr uint64_t kSize = 8 * base::kGiB;

  RamFile();
  RamFile(const RamFile&) = delete;
  RamFile& operator=(const RamFile&) = delete;
  ~RamFile();

  int descriptor() const { return descriptor_; }

  /// Zeroed bytes whose offset in the file is congruent to `bus_address` modulo 2 MiB, which lets
  /// translation tables map them in blocks. The first allocation is at the start of the file.
  std::span<std::byte> Allocate(uint64_t size, uint64_t bus_address = 0);

  /// Zeroes allocated bytes and gives their pages back to the system.
  void Wipe(std::span<std::byte> bytes);

  bool Holds(const std::byte* byte) const { return byte >= start_ && byte < start_ + kSize; }
  uint64_t OffsetOf(const std::byte* byte) const { return byte - start_; }

 private:
  /// Zeroes what the allocated bytes hold, keeping up to kKeptBytes of pages for the next board.
  void Clear();

  int descriptor_;
  std::byte* start_;
  uint64_t used_ = 0;
};

}  // namespace rig
