// Addresses as numbers. One that came from a host, a peer or a device may be anything, so none of
// them converts to a pointer: hal/memory.h has the checked calls.
#pragma once

#include <compare>
#include <cstdint>

namespace hal {

template <typename Space>
class BasicAddress {
 public:
  constexpr BasicAddress() = default;
  constexpr explicit BasicAddress(uint64_t value) : value_(value) {}

  constexpr uint64_t value() const { return value_; }
  constexpr explicit operator bool() const { return value_ != 0; }

  constexpr BasicAddress operator+(uint64_t bytes) const { return BasicAddress(value_ + bytes); }
  constexpr BasicAddress operator-(uint64_t bytes) const { return BasicAddress(value_ - bytes); }
  constexpr BasicAddress& operator+=(uint64_t bytes) { return *this = *this + bytes; }
  constexpr uint64_t operator-(BasicAddress other) const { return value_ - other.value_; }
  friend constexpr auto operator<=>(BasicAddress, BasicAddress) = default;

 private:
  uint64_t value_ = 0;
};

/// An address as this processor uses it: it goes through the translation tables in force.
using Address = BasicAddress<struct VirtualSpace>;

/// A physical address: what devices, page tables and the host use.
using BusAddress = BasicAddress<struct BusSpace>;

}  // namespace hal
