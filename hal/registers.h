// The one way to a device's registers.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bits.h"
#include "hal/address.h"
#include "hal/port.h"

namespace hal {

/// A handle to a block of registers, passed by value. Offsets are in bytes. Each read or write is
/// exactly one access of its width; the read-modify-write calls are two, and not atomic.
class Window {
 public:
  constexpr Window() = default;
  constexpr explicit Window(Address base) : base_(base.value()) {}

  /// A window onto plain RAM, for a shadow of a device's registers.
  static Window Over(std::span<std::byte> shadow) {
    return Window(Address(port::AddressOfShadow(shadow.data())));
  }

  constexpr explicit operator bool() const { return base_ != 0; }
  constexpr Address base() const { return Address(base_); }
  /// The block of registers that starts at `offset`.
  constexpr Window at(uint64_t offset) const { return Window(Address(base_ + offset)); }

  template <std::unsigned_integral Word>
  Word read(uint64_t offset) const {
    return port::Load<Word>(base_ + offset);
  }
  template <std::unsigned_integral Word>
  void write(uint64_t offset, std::type_identity_t<Word> value) const {
    port::Store<Word>(base_ + offset, value);
  }

  uint8_t read8(uint64_t offset) const { return read<uint8_t>(offset); }
  uint16_t read16(uint64_t offset) const { return read<uint16_t>(offset); }
  uint32_t read32(uint64_t offset) const { return read<uint32_t>(offset); }
  uint64_t read64(uint64_t offset) const { return read<uint64_t>(offset); }

  void write8(uint64_t offset, uint8_t value) const { write<uint8_t>(offset, value); }
  void write16(uint64_t offset, uint16_t value) const { write<uint16_t>(offset, value); }
  void write32(uint64_t offset, uint32_t value) const { write<uint32_t>(offset, value); }
  void write64(uint64_t offset, uint64_t value) const { write<uint64_t>(offset, value); }

  void set32(uint64_t offset, uint32_t bits) const { write32(offset, read32(offset) | bits); }
  void set64(uint64_t offset, uint64_t bits) const { write64(offset, read64(offset) | bits); }
  void clear32(uint64_t offset, uint32_t bits) const { write32(offset, read32(offset) & ~bits); }
  void clear64(uint64_t offset, uint64_t bits) const { write64(offset, read64(offset) & ~bits); }

  /// Replaces one base::Bit or base::Field and keeps the rest of the register.
  template <typename Part, typename Value>
  void update32(uint64_t offset, Part part, Value value) const {
    write32(offset, part.with(read32(offset), value));
  }
  template <typename Part, typename Value>
  void update64(uint64_t offset, Part part, Value value) const {
    write64(offset, part.with(read64(offset), value));
  }

 private:
  uint64_t base_ = 0;
};

}  // namespace hal
