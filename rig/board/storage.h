// Registers that only keep what is written to them. Untouched pages of a large block cost nothing,
// so a window may be as large as the hardware's. A model of mostly plain registers can derive from
// it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "rig/board/device.h"

namespace rig {

class Storage : public Device {
 public:
  explicit Storage(uint64_t size);
  ~Storage() override;

  uint64_t Read(uint64_t offset, unsigned size) override { return Peek(offset, size); }
  void Write(uint64_t offset, unsigned size, uint64_t value) override { Poke(offset, size, value); }

  /// What is kept, with none of a derived model's behaviour.
  uint64_t Peek(uint64_t offset, unsigned size) const;
  void Poke(uint64_t offset, unsigned size, uint64_t value);
  uint32_t Peek32(uint64_t offset) const { return Peek(offset, sizeof(uint32_t)); }
  uint64_t Peek64(uint64_t offset) const { return Peek(offset, sizeof(uint64_t)); }
  void Poke32(uint64_t offset, uint32_t value) { Poke(offset, sizeof value, value); }
  void Poke64(uint64_t offset, uint64_t value) { Poke(offset, sizeof value, value); }
  std::span<std::byte> bytes() const { return bytes_; }

  /// Back to all zeros, as after a loss of power.
  void Wipe();

 private:
  std::byte* At(uint64_t offset, unsigned size) const;

  std::span<std::byte> bytes_;
};

}  // namespace rig
