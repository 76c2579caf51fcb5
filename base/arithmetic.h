// Arithmetic that is defined for every operand and gives what AArch64 gives, so that both ports
// agree. Use it wherever an operand can be out of range.
#pragma once

#include <bit>
#include <concepts>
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

/// What DivideOrZero leaves over: the dividend itself for a zero divisor.
template <std::integral A, std::integral B>
constexpr auto Remainder(A dividend, B divisor) {
  const auto quotient = DivideOrZero(dividend, divisor);
  using T = std::remove_const_t<decltype(quotient)>;
  return WrappingSubtract<T>(dividend, WrappingMultiply<T>(quotient, divisor));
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
