// A scoped window onto a block of host memory named by its physical address: made in whole 16 KiB
// pages for one access and undone when it goes out of scope. A window that the kernel refused is
// empty, and callers test it before they use it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/core/mc.h"

namespace cendro {

class MappedMemory {
 public:
  static constexpr uint64_t kPageSize = 16 * 1024;

  MappedMemory(uint64_t physical, uint64_t size);
  ~MappedMemory();
  MappedMemory(const MappedMemory&) = delete;
  MappedMemory& operator=(const MappedMemory&) = delete;

  bool mapped() const { return mapped_ != 0; }
  /// The firmware's address of a physical address inside the window; 0 when nothing is mapped.
  uint64_t HwToTarget(uint64_t physical) const;
  /// The whole block; empty when nothing is mapped.
  std::span<std::byte> bytes() const;

 private:
  uint64_t physical_ = 0;
  uint64_t target_ = 0;
  uint64_t size_ = 0;
  uint8_t mapped_ = 0;
  mrl_mc_handle cookie_ = mrl_mc_handle::kNone;
};

}  // namespace cendro
