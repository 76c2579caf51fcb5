// The eight-lane operations that the vector kernels of the pixel engine use, each defined lane by
// lane as the AArch64 instruction named beside it computes it. The kernels name only `lanes`, so
// that the shared lane library can take this file's place without touching them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "base/arithmetic.h"

namespace PDAF::PixelEngine::lanes {

inline constexpr size_t kLanes = 8;

// Eight 16-bit lanes fill one 128-bit register; eight 32-bit lanes need two. The operations take
// and return these by value, so no operand is changed.
template <typename T>
struct Lanes {
  alignas(16) std::array<T, kLanes> lane;

  // Reads exactly eight elements, so a shorter rest of a row needs its own handling by the caller.
  // `from` needs only the alignment of T, not 16 bytes.
  static Lanes Load(const T* from) {
    Lanes result;
    for (size_t i = 0; i < kLanes; ++i) result.lane[i] = from[i];
    return result;
  }
  static constexpr Lanes Splat(T value) {
    Lanes result;
    result.lane.fill(value);
    return result;
  }
  void Store(T* to) const {
    for (size_t i = 0; i < kLanes; ++i) to[i] = lane[i];
  }
  constexpr T operator[](size_t i) const { return lane[i]; }
};

using I16x8 = Lanes<int16_t>;
using U16x8 = Lanes<uint16_t>;
using U32x8 = Lanes<uint32_t>;
using Mask16x8 = U16x8;

// Applies `f` to lane i of each operand. R is named by the caller because it cannot be deduced,
// and the cast to R brings results that C++ promoted to int back to the lane's width.
template <typename R, typename... T, typename F>
constexpr Lanes<R> Map(F f, const Lanes<T>&... operands) {
  Lanes<R> result{};
  for (size_t i = 0; i < kLanes; ++i) result.lane[i] = static_cast<R>(f(operands.lane[i]...));
  return result;
}

// Wraps on overflow: 32767 + 1 is -32768 in signed 16-bit lanes.
template <typename T>
constexpr Lanes<T> Add(Lanes<T> a, Lanes<T> b) {  // ADD
  return Map<T>([](T x, T y) { return base::WrappingAdd<T>(x, y); }, a, b);
}
template <typename T>
constexpr Lanes<T> Subtract(Lanes<T> a, Lanes<T> b) {  // SUB
  return Map<T>([](T x, T y) { return base::WrappingSubtract<T>(x, y); }, a, b);
}
// Keeps the low bits of the product: in 16-bit lanes 300 * 300 = 90000 becomes 24464.
template <typename T>
constexpr Lanes<T> MultiplyLow(Lanes<T> a, Lanes<T> b) {  // MUL
  return Map<T>([](T x, T y) { return base::WrappingMultiply<T>(x, y); }, a, b);
}
template <typename T>
constexpr Lanes<T> Min(Lanes<T> a, Lanes<T> b) {  // SMIN, UMIN
  return Map<T>([](T x, T y) { return x < y ? x : y; }, a, b);
}
template <typename T>
constexpr Lanes<T> BitAnd(Lanes<T> a, Lanes<T> b) {  // AND
  return Map<T>([](T x, T y) { return x & y; }, a, b);
}
template <typename T>
constexpr Lanes<T> BitOr(Lanes<T> a, Lanes<T> b) {  // ORR
  return Map<T>([](T x, T y) { return x | y; }, a, b);
}
/// ABS: -32768 stays -32768 (32768 read unsigned).
constexpr I16x8 Abs(I16x8 a) {
  return Map<int16_t>([](int16_t x) { return x < 0 ? base::WrappingSubtract<int16_t>(0, x) : x; },
                      a);
}
/// SSHR, USHR.
template <unsigned kBits, typename T>
constexpr Lanes<T> ShiftRight(Lanes<T> a) {
  static_assert(kBits >= 1 && kBits < sizeof(T) * 8);
  // Signed lanes keep their sign and round down, so -5 shifted by 1 is -3.
  return Map<T>([](T x) { return static_cast<T>(x >> kBits); }, a);
}
/// SQSHL, UQSHL by an immediate.
template <unsigned kBits, typename T>
constexpr Lanes<T> SaturatingShiftLeft(Lanes<T> a) {
  static_assert(kBits < sizeof(T) * 8);
  // The product is formed in 64 bits so that the clamp sees the full value: 20000 shifted by 1 is
  // 40000, which a signed 16-bit lane holds as 32767.
  return Map<T>([](T x) { return base::SaturateCast<T>(int64_t{x} * (int64_t{1} << kBits)); }, a);
}
/// SQDMULH.
constexpr I16x8 SaturatingDoublingHighHalf(I16x8 a, I16x8 b) {
  return Map<int16_t>(
      [](int16_t x, int16_t y) { return base::SaturateCast<int16_t>((2 * int32_t{x} * y) >> 16); },
      a, b);
}
/// CMGT, CMHI, CMEQ.
template <typename T>
constexpr Mask16x8 Greater(Lanes<T> a, Lanes<T> b) {
  // A true lane has all its bits set, as Select needs, since it picks bit by bit. Signedness
  // follows T.
  return Map<uint16_t>([](T x, T y) { return x > y ? 0xFFFF : 0; }, a, b);
}
template <typename T>
constexpr Mask16x8 Equal(Lanes<T> a, Lanes<T> b) {
  return Map<uint16_t>([](T x, T y) { return x == y ? 0xFFFF : 0; }, a, b);
}
/// BSL.
template <typename T>
constexpr Lanes<T> Select(Mask16x8 mask, Lanes<T> when_set, Lanes<T> when_clear) {
  return Map<T>(
      [](uint16_t m, T x, T y) {
        // A mask that is only partly set mixes the two values: mask 0xFF00 with 0x1234 and 0x5678
        // gives 0x1278.
        return static_cast<T>((m & static_cast<uint16_t>(x)) | (~m & static_cast<uint16_t>(y)));
      },
      mask, when_set, when_clear);
}
constexpr U16x8 AsUnsigned(I16x8 a) {
  // Keeps the bits and changes only their reading: -1 becomes 65535, and AsSigned turns it back.
  return Map<uint16_t>([](int16_t x) { return x; }, a);
}
constexpr I16x8 AsSigned(U16x8 a) {
  return Map<int16_t>([](uint16_t x) { return x; }, a);
}
/// UXTL.
constexpr U32x8 Widen(U16x8 a) {
  return Map<uint32_t>([](uint16_t x) { return x; }, a);
}
/// UMULL.
constexpr U32x8 MultiplyWide(U16x8 a, U16x8 b) {
  // Widening x first matters: two uint16_t operands would be promoted to int, which 65535 * 65535
  // overflows.
  return Map<uint32_t>([](uint16_t x, uint16_t y) { return uint32_t{x} * y; }, a, b);
}
/// ADDV, wrapping in the lanes' width.
template <typename T>
constexpr T Sum(Lanes<T> a) {
  // Eight 16-bit lanes of 10000 add to 80000 and wrap to 14464. Where the full total is needed,
  // Widen first: even eight times 65535 fits 32 bits.
  T sum = 0;
  for (const T x : a.lane) sum = base::WrappingAdd<T>(sum, x);
  return sum;
}

}  // namespace PDAF::PixelEngine::lanes
