// Named bits and bit fields of registers and message words.
//
//   inline constexpr base::Bit kEnable{0};
//   inline constexpr base::Field kError{.shift = 18, .width = 2};
//
//   if (kEnable.in(word)) error = kError.in(word);
//   regs.write32(kControl, kEnable.mask() | kError.of(3));
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>

namespace base {

/// The lowest `width` bits, for any width from 0 to 64.
constexpr uint64_t LowBits(unsigned width) {
  return width >= 64 ? UINT64_MAX : (uint64_t{1} << width) - 1;
}

/// One bit of a word of up to 64 bits.
struct Bit {
  unsigned shift;

  constexpr uint64_t mask() const { return uint64_t{1} << shift; }
  /// Whether the bit is set in `word`.
  constexpr bool in(uint64_t word) const { return (word & mask()) != 0; }
  /// A word with only this bit, if `on`.
  constexpr uint64_t of(bool on) const { return on ? mask() : 0; }
  /// `word` with this bit replaced.
  template <std::unsigned_integral Word>
  [[nodiscard]] constexpr Word with(Word word, bool on) const {
    return static_cast<Word>((word & ~mask()) | of(on));
  }
};

/// A run of bits of a word of up to 64 bits.
struct Field {
  unsigned shift;
  unsigned width;

  /// The largest value that the field holds.
  constexpr uint64_t max() const { return LowBits(width); }
  constexpr uint64_t mask() const { return max() << shift; }
  /// The field's value in `word`.
  constexpr uint64_t in(uint64_t word) const { return (word >> shift) & max(); }
  /// The field's value in `word`, as an enumeration or a narrower integer.
  template <typename T>
  constexpr T as(uint64_t word) const {
    return static_cast<T>(in(word));
  }
  /// The field's value in `word`, read as two's complement.
  constexpr int64_t signed_in(uint64_t word) const {
    return static_cast<int64_t>(in(word) << (64 - width)) >> (64 - width);
  }
  /// A word with only this field; `value` (an integer or an enumerator) is cut to the width.
  template <typename T>
  constexpr uint64_t of(T value) const {
    return (static_cast<uint64_t>(value) & max()) << shift;
  }
  /// `word` with this field replaced.
  template <std::unsigned_integral Word, typename T>
  [[nodiscard]] constexpr Word with(Word word, T value) const {
    return static_cast<Word>((word & ~mask()) | of(value));
  }
};

constexpr uint32_t Low32(uint64_t word) { return static_cast<uint32_t>(word); }
constexpr uint32_t High32(uint64_t word) { return static_cast<uint32_t>(word >> 32); }
constexpr uint64_t Join32(uint32_t high, uint32_t low) { return uint64_t{high} << 32 | low; }

/// The numbers of a word's set bits, lowest first: `for (unsigned line : SetBits(pending))`.
class SetBits {
 public:
  constexpr explicit SetBits(uint64_t word) : rest_(word) {}

  constexpr SetBits begin() const { return *this; }
  constexpr SetBits end() const { return SetBits(0); }
  constexpr unsigned operator*() const { return std::countr_zero(rest_); }
  constexpr void operator++() { rest_ &= rest_ - 1; }
  friend constexpr bool operator==(SetBits, SetBits) = default;

 private:
  uint64_t rest_;
};

}  // namespace base
