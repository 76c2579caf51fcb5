// Arithmetic that is defined for every operand and gives what AArch64 gives, so that both ports
// agree. Use it wherever an operand can be out of range.
#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace base {

/// Two's-complement sum, difference and product.
template <std::integral T>
constexpr T WrappingAdd(T a, std::type_identity_t<T> b) {
  T result;
  __builtin_add_overflow(a, b, &result);
  return result;
}
template <std::integral T>
constexpr T WrappingSubtract(T a, std::type_identity_t<T> b) {
  T result;
  __builtin_sub_overflow(a, b, &result);
  return result;
}
template <std::integral T>
constexpr T WrappingMultiply(T a, std::type_identity_t<T> b) {
  T result;
  __builtin_mul_overflow(a, b, &result);
  return result;
}

/// The quotient in the operands' common type; 0 for a zero divisor.
template <std::integral A, std::integral B>
constexpr auto DivideOrZero(A dividend, B divisor) {
  using T = decltype(dividend / divisor);
  if (divisor == 0) return T{0};
  if constexpr (std::is_signed_v<T> && std::is_signed_v<B>) {
    if (divisor == -1) return WrappingSubtract<T>(0, dividend);
  }
  return static_cast<T>(dividend / divisor);
}

/// The floating-point quotient; 0 for a zero divisor, as the integer form. Infinite and NaN
/// operands otherwise keep their IEEE meaning.
template <std::floating_point A, std::floating_point B>
constexpr auto DivideOrZero(A dividend, B divisor) {
  using T = decltype(dividend / divisor);
  return divisor == 0 ? T{0} : dividend / divisor;
}

/// What DivideOrZero leaves over: the dividend itself for a zero divisor.
template <std::integral A, std::integral B>
constexpr auto Remainder(A dividend, B divisor) {
  const auto quotient = DivideOrZero(dividend, divisor);
  using T = std::remove_const_t<decltype(quotient)>;
  return WrappingSubtract<T>(dividend, WrappingMultiply<T>(quotient, divisor));
}

/// floor(count × numerator / denominator) without the 64-bit overflow of the product, as for a
/// count of a clock of `denominator` Hz in another unit: (count / d) × n + (count mod d) × n / d.
/// Exact while the result fits; 0 for a zero denominator.
constexpr uint64_t MultiplyDivide(uint64_t count, uint32_t numerator, uint32_t denominator) {
  if (denominator == 0) return 0;
  return count / denominator * numerator + count % denominator * numerator / denominator;
}

/// For a dividend that is not negative; 0 for a zero divisor.
template <std::integral T>
constexpr T DivideRoundingUp(T dividend, std::type_identity_t<T> divisor) {
  return divisor == 0 ? 0 : dividend / divisor + (dividend % divisor != 0);
}

/// Truncates toward zero and clamps to the range of `To`; NaN gives 0.
template <std::integral To, std::floating_point From>
constexpr To SaturateCast(From value) {
  using Limits = std::numeric_limits<To>;
  if (value != value) return 0;
  if (value <= static_cast<From>(Limits::min())) return Limits::min();
  if (value >= static_cast<From>(Limits::max())) return Limits::max();
  return static_cast<To>(value);
}

/// Clamps to the range of `To`.
template <std::integral To, std::integral From>
constexpr To SaturateCast(From value) {
  using Limits = std::numeric_limits<To>;
  if (std::cmp_less(value, Limits::min())) return Limits::min();
  if (std::cmp_greater(value, Limits::max())) return Limits::max();
  return static_cast<To>(value);
}

// Rounding to an integer, each clamped to the range of `To` and NaN to 0 as SaturateCast is.

/// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
template <std::integral To, std::floating_point From>
constexpr To RoundHalfAwayFromZero(From value) {
  // From this magnitude on every value is whole, and adding a half could round to the next one.
  constexpr From kWhole = From{1ull << (std::numeric_limits<From>::digits - 1)};
  if (value >= kWhole || value <= -kWhole) return SaturateCast<To>(value);
  // Below a half, the sum would round up to 1. Elsewhere it is exact, or rounds to no whole value.
  if (value > -From{0.5} && value < From{0.5}) return 0;
  return SaturateCast<To>(value < 0 ? value - From{0.5} : value + From{0.5});
}

/// value + 0.5, truncated toward zero: 2.5 gives 3, -2.5 gives -2 and -2.7 gives -2.
template <std::integral To, std::floating_point From>
constexpr To RoundPlusHalf(From value) {
  return SaturateCast<To>(value + From{0.5});
}

/// Clamped to [low, high] first, then rounded half away from zero.
template <std::integral To, std::floating_point From>
constexpr To RoundNearestClamped(From value, std::type_identity_t<From> low,
                                 std::type_identity_t<From> high) {
  if (value != value) return 0;
  return RoundHalfAwayFromZero<To>(value < low ? low : value > high ? high : value);
}

/// Shifts that give 0 once every bit has been shifted out.
template <std::unsigned_integral T>
constexpr T ShiftLeft(T value, unsigned count) {
  return count < std::numeric_limits<T>::digits ? static_cast<T>(value << count) : 0;
}
template <std::unsigned_integral T>
constexpr T ShiftRight(T value, unsigned count) {
  return count < std::numeric_limits<T>::digits ? static_cast<T>(value >> count) : 0;
}

/// The number of the highest set bit; 0 for 0.
template <std::unsigned_integral T>
constexpr unsigned FloorLog2(T value) {
  return value == 0 ? 0 : std::bit_width(value) - 1;
}
/// The bits needed to tell `count` things apart; 0 for 0.
template <std::unsigned_integral T>
constexpr unsigned CeilLog2(T count) {
  return count == 0 ? 0 : std::bit_width(static_cast<T>(count - 1));
}

/// `alignment` is a power of two in these three. AlignUp wraps to 0 at the top of the range.
template <std::integral T>
constexpr T AlignDown(T value, std::type_identity_t<T> alignment) {
  return value & ~(alignment - 1);
}
template <std::integral T>
constexpr T AlignUp(T value, std::type_identity_t<T> alignment) {
  return AlignDown<T>(WrappingAdd<T>(value, alignment - 1), alignment);
}
template <std::integral T>
constexpr bool IsAligned(T value, std::type_identity_t<T> alignment) {
  return (value & (alignment - 1)) == 0;
}

}  // namespace base
