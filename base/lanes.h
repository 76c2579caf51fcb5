// Eight lanes of 16-bit or 32-bit integers, or of single-precision floats, for the kernels that
// work on eight samples at a time. Every operation is defined lane by lane in `portable`, in plain
// C++ that gives on every processor what the AArch64 vector instruction named beside it gives;
// where the processor has those instructions, the operations of `base::lanes` use them instead
// (lanes_neon.h), and the tests hold both forms equal. Kernels call only `base::lanes`.
//
// Integer arithmetic wraps unless its name says that it saturates. A mask has every bit of a lane
// set where a comparison holds, and none where it does not.
#pragma once

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "base/arithmetic.h"

namespace base::lanes {

inline constexpr size_t kLanes = 8;

template <typename T>
struct Lanes {
  alignas(16) std::array<T, kLanes> lane;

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
  constexpr bool operator==(const Lanes&) const = default;
};

using I16x8 = Lanes<int16_t>;
using U16x8 = Lanes<uint16_t>;
using I32x8 = Lanes<int32_t>;
using U32x8 = Lanes<uint32_t>;
using F32x8 = Lanes<float>;
/// The result of a comparison of 16-bit lanes.
using Mask16x8 = U16x8;

namespace portable {

/// Applies `f` lane by lane.
template <typename R, typename... T, typename F>
constexpr Lanes<R> Map(F f, const Lanes<T>&... operands) {
  Lanes<R> result{};
  for (size_t i = 0; i < kLanes; ++i) result.lane[i] = static_cast<R>(f(operands.lane[i]...));
  return result;
}

template <typename T>
constexpr Lanes<T> Add(Lanes<T> a, Lanes<T> b) {  // ADD
  return Map<T>([](T x, T y) { return WrappingAdd<T>(x, y); }, a, b);
}
template <typename T>
constexpr Lanes<T> Subtract(Lanes<T> a, Lanes<T> b) {  // SUB
  return Map<T>([](T x, T y) { return WrappingSubtract<T>(x, y); }, a, b);
}
template <typename T>
constexpr Lanes<T> MultiplyLow(Lanes<T> a, Lanes<T> b) {  // MUL: the low half of the product
  return Map<T>([](T x, T y) { return WrappingMultiply<T>(x, y); }, a, b);
}
template <typename T>
constexpr Lanes<T> Min(Lanes<T> a, Lanes<T> b) {  // SMIN, UMIN
  return Map<T>([](T x, T y) { return x < y ? x : y; }, a, b);
}
template <typename T>
constexpr Lanes<T> Max(Lanes<T> a, Lanes<T> b) {  // SMAX, UMAX
  return Map<T>([](T x, T y) { return x > y ? x : y; }, a, b);
}
template <typename T>
constexpr Lanes<T> BitAnd(Lanes<T> a, Lanes<T> b) {  // AND
  return Map<T>([](T x, T y) { return x & y; }, a, b);
}

template <typename T>
constexpr Lanes<T> BitOr(Lanes<T> a, Lanes<T> b) {  // ORR
  return Map<T>([](T x, T y) { return x | y; }, a, b);
}
template <typename T>
constexpr Lanes<T> BitXor(Lanes<T> a, Lanes<T> b) {  // EOR
  return Map<T>([](T x, T y) { return x ^ y; }, a, b);
}

/// LD2, LD3, LD4: `kStreams` interleaved streams of 16-bit words, eight of each, into one value a
/// stream: lane i of stream k is from[kStreams × i + k].
template <size_t kStreams>
std::array<U16x8, kStreams> LoadInterleaved(const uint16_t* from) {
  static_assert(kStreams >= 2 && kStreams <= 4);
  std::array<U16x8, kStreams> streams;
  for (size_t k = 0; k < kStreams; ++k) {
    for (size_t i = 0; i < kLanes; ++i) streams[k].lane[i] = from[kStreams * i + k];
  }
  return streams;
}

/// ABS: -32768 stays -32768 (32768 when read unsigned).
constexpr I16x8 Abs(I16x8 a) {
  return Map<int16_t>([](int16_t x) { return x < 0 ? WrappingSubtract<int16_t>(0, x) : x; }, a);
}

/// SSHR, USHR: arithmetic for signed lanes, logical for unsigned ones.
template <unsigned kBits, typename T>
constexpr Lanes<T> ShiftRight(Lanes<T> a) {
  static_assert(kBits >= 1 && kBits < sizeof(T) * 8);
  return Map<T>([](T x) { return static_cast<T>(x >> kBits); }, a);
}
/// SHL: bits shifted out are lost.
template <unsigned kBits, typename T>
constexpr Lanes<T> ShiftLeft(Lanes<T> a) {
  static_assert(kBits < sizeof(T) * 8);
  using U = std::make_unsigned_t<T>;
  return Map<T>([](T x) { return static_cast<T>(static_cast<U>(static_cast<U>(x) << kBits)); }, a);
}
/// SQSHL, UQSHL by an immediate: a result outside the lane's range is its nearest limit.
template <unsigned kBits, typename T>
constexpr Lanes<T> SaturatingShiftLeft(Lanes<T> a) {
  static_assert(kBits < sizeof(T) * 8);
  return Map<T>([](T x) { return SaturateCast<T>(int64_t{x} * (int64_t{1} << kBits)); }, a);
}

/// SQDMULH: the high half of twice the product, saturated; only -32768 × -32768 saturates.
constexpr I16x8 SaturatingDoublingHighHalf(I16x8 a, I16x8 b) {
  return Map<int16_t>(
      [](int16_t x, int16_t y) { return SaturateCast<int16_t>((2 * int64_t{x} * y) >> 16); }, a, b);
}

/// CMGT, CMEQ, CMHI.
template <typename T>
constexpr Mask16x8 Greater(Lanes<T> a, Lanes<T> b) {
  static_assert(sizeof(T) == 2);
  return Map<uint16_t>([](T x, T y) { return x > y ? 0xFFFF : 0; }, a, b);
}
template <typename T>
constexpr Mask16x8 Equal(Lanes<T> a, Lanes<T> b) {
  static_assert(sizeof(T) == 2);
  return Map<uint16_t>([](T x, T y) { return x == y ? 0xFFFF : 0; }, a, b);
}
/// BSL: `when_set` where the mask's bits are set, `when_clear` elsewhere, bit by bit.
template <typename T>
constexpr Lanes<T> Select(Mask16x8 mask, Lanes<T> when_set, Lanes<T> when_clear) {
  static_assert(sizeof(T) == 2);
  return Map<T>(
      [](uint16_t m, T x, T y) {
        return static_cast<T>((m & static_cast<uint16_t>(x)) | (~m & static_cast<uint16_t>(y)));
      },
      mask, when_set, when_clear);
}

/// The same bits read with the other signedness.
constexpr U16x8 AsUnsigned(I16x8 a) {
  return Map<uint16_t>([](int16_t x) { return x; }, a);
}
constexpr I16x8 AsSigned(U16x8 a) {
  return Map<int16_t>([](uint16_t x) { return x; }, a);
}

/// SXTL, UXTL: each lane widened to 32 bits.
constexpr I32x8 Widen(I16x8 a) {
  return Map<int32_t>([](int16_t x) { return x; }, a);
}
constexpr U32x8 Widen(U16x8 a) {
  return Map<uint32_t>([](uint16_t x) { return x; }, a);
}
/// SMULL, UMULL: the whole product in 32 bits.
constexpr I32x8 MultiplyWide(I16x8 a, I16x8 b) {
  return Map<int32_t>([](int16_t x, int16_t y) { return int32_t{x} * y; }, a, b);
}
constexpr U32x8 MultiplyWide(U16x8 a, U16x8 b) {
  return Map<uint32_t>([](uint16_t x, uint16_t y) { return uint32_t{x} * y; }, a, b);
}

/// ADDV: the sum of the lanes, wrapping in the lanes' width.
template <typename T>
constexpr T Sum(Lanes<T> a) {
  T sum = 0;
  for (const T x : a.lane) sum = WrappingAdd<T>(sum, x);
  return sum;
}

/// SCVTF, UCVTF: rounded to nearest, ties to even.
template <typename T>
constexpr F32x8 ToFloat(Lanes<T> a) {
  static_assert(sizeof(T) == 4);
  return Map<float>([](T x) { return static_cast<float>(x); }, a);
}
/// FCVTZS: toward zero, saturated, NaN to 0.
constexpr I32x8 TruncateToInt(F32x8 a) {
  return Map<int32_t>([](float x) { return SaturateCast<int32_t>(x); }, a);
}
constexpr F32x8 Multiply(F32x8 a, F32x8 b) {  // FMUL
  return Map<float>([](float x, float y) { return x * y; }, a, b);
}
constexpr F32x8 Subtract(F32x8 a, F32x8 b) {  // FSUB
  return Map<float>([](float x, float y) { return x - y; }, a, b);
}
/// FMLA: acc + a × b, rounded once.
inline F32x8 MultiplyAdd(F32x8 acc, F32x8 a, F32x8 b) {
  return Map<float>([](float s, float x, float y) { return std::fma(x, y, s); }, acc, a, b);
}
/// FSQRT: correctly rounded.
inline F32x8 Sqrt(F32x8 a) {
  return Map<float>([](float x) { return std::sqrt(x); }, a);
}

/// FRSQRTE of one value: the architecture's 8-bit estimate of 1 / sqrt(x), with the processor's
/// usual settings (no flush to zero). An x86 estimate differs, so both ports compute it thus.
float RecipSqrtEstimate(float x);

constexpr F32x8 RecipSqrtEstimate(F32x8 a) {
  return Map<float>([](float x) { return RecipSqrtEstimate(x); }, a);
}

/// FRSQRTS: (3 - a × b) / 2 rounded once, the Newton-Raphson step of an estimate e as
/// e × RecipSqrtStep(x × e, e). Zero times infinity gives 1.5.
inline float RecipSqrtStep(float a, float b) {
  if ((std::isinf(a) && b == 0) || (a == 0 && std::isinf(b))) return 1.5f;
  return std::fma(-a, b, 3.0f) * 0.5f;
}
inline F32x8 RecipSqrtStep(F32x8 a, F32x8 b) {
  return Map<float>([](float x, float y) { return RecipSqrtStep(x, y); }, a, b);
}

}  // namespace portable
}  // namespace base::lanes

#if defined(__ARM_NEON)
#include "base/lanes_neon.h"  // IWYU pragma: export
#else
namespace base::lanes {
using portable::Abs, portable::Add, portable::AsSigned, portable::AsUnsigned, portable::BitAnd,
    portable::BitOr, portable::BitXor, portable::Equal, portable::Greater,
    portable::LoadInterleaved, portable::Max, portable::Min, portable::Multiply,
    portable::MultiplyAdd, portable::MultiplyLow, portable::MultiplyWide,
    portable::RecipSqrtEstimate, portable::RecipSqrtStep, portable::SaturatingDoublingHighHalf,
    portable::SaturatingShiftLeft, portable::Select, portable::ShiftLeft, portable::ShiftRight,
    portable::Sqrt, portable::Subtract, portable::Sum, portable::ToFloat, portable::TruncateToInt,
    portable::Widen;
}  // namespace base::lanes
#endif
