// The exponential, sine, cosine and tangent of a float, the same on every port. The ports' C
// libraries may round these differently in the last place, and a filter designed from them
// carries that into every sample it gives. These evaluate in double from basic operations alone
// and round once.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

namespace base {
namespace float_math {

/// The integer nearest `x`, halves away from zero; |x| < 2^62.
constexpr int64_t Nearest(double x) { return static_cast<int64_t>(x < 0 ? x - 0.5 : x + 0.5); }

/// 2^k for -1022 <= k <= 1023.
constexpr double TwoTo(int64_t k) {
  return std::bit_cast<double>(static_cast<uint64_t>(k + 1023) << 52);
}

/// c[0] x^(n-1) + ... + c[n-1], in Horner form.
constexpr double Horner(double x, std::initializer_list<double> c) {
  double sum = 0;
  for (const double k : c) sum = k + x * sum;
  return sum;
}

// Taylor sums, each factor 1/k!: on |r| <= pi/4 the first term the sine and cosine leave out is
// below 2^-62 of the sum, on |r| <= ln2/2 that of the exponential below 2^-60.
constexpr double SinSeries(double r) {
  const double r2 = r * r;
  return r + r * r2 *
                 Horner(r2, {-8.22063524662433e-18, 2.8114572543455206e-15, -7.647163731819816e-13,
                             1.6059043836821613e-10, -2.505210838544172e-08, 2.755731922398589e-06,
                             -0.0001984126984126984, 0.008333333333333333, -0.16666666666666666});
}

constexpr double CosSeries(double r) {
  const double r2 = r * r;
  return 1.0 +
         r2 * Horner(r2, {-1.5619206968586225e-16, 4.779477332387385e-14, -1.1470745597729725e-11,
                          2.08767569878681e-09, -2.755731922398589e-07, 2.48015873015873e-05,
                          -0.001388888888888889, 0.041666666666666664, -0.5});
}

constexpr double ExpSeries(double r) {
  return Horner(
      r, {1.1470745597729725e-11, 1.6059043836821613e-10, 2.08767569878681e-09,
          2.505210838544172e-08, 2.755731922398589e-07, 2.755731922398589e-06, 2.48015873015873e-05,
          0.0001984126984126984, 0.001388888888888889, 0.008333333333333333, 0.041666666666666664,
          0.16666666666666666, 0.5, 1.0, 1.0});
}

/// x less the nearest multiple n of pi/2, and n. Below 2^20 pi/2 the three-part constant leaves
/// the remainder exact to double; above, whole turns are taken off first with the exact fmod,
/// whose divisor is pi only to double (a float that large has no meaningful angle anyway).
struct Reduced {
  double r;
  int64_t quadrant;
};
inline Reduced ReduceQuarterTurns(double x) {
  constexpr double kTwoOverPi = 0.6366197723675814;
  constexpr double kHalfPi1 = 1.57079632673412561417e+00;  // 33 bits
  constexpr double kHalfPi2 = 6.07710050630396597660e-11;  // the next 33
  constexpr double kHalfPi3 = 2.02226624879595063154e-21;  // the rest
  if (std::abs(x) > 1647099.0) x = std::fmod(x, 6.283185307179586);
  const int64_t n = Nearest(x * kTwoOverPi);
  const double d = static_cast<double>(n);
  return {((x - d * kHalfPi1) - d * kHalfPi2) - d * kHalfPi3, n & 3};
}

}  // namespace float_math

/// e^x, within an ulp of the exact value and the same on every port; NaN stays NaN.
inline float ExpFloat(float x) {
  if (x != x) return x;
  if (x > 89.0f) return std::numeric_limits<float>::infinity();
  if (x < -104.0f) return 0.0f;
  constexpr double kOverLn2 = 1.4426950408889634;
  constexpr double kLn2High = 6.93147180369123816490e-01;  // 32 bits
  constexpr double kLn2Low = 1.90821492927058770002e-10;
  const double y = x;
  const int64_t n = float_math::Nearest(y * kOverLn2);
  const double d = static_cast<double>(n);
  const double r = (y - d * kLn2High) - d * kLn2Low;
  const double e = float_math::ExpSeries(r) * float_math::TwoTo(n);
  // Past the midpoint above the largest float the rounding gives infinity.
  if (e >= 0x1.ffffffp+127) return std::numeric_limits<float>::infinity();
  return static_cast<float>(e);
}

/// sin x, cos x and tan x, within an ulp of the exact value and the same on every port; NaN for NaN
/// and the infinities.
inline float SinFloat(float x) {
  if (x != x || std::abs(x) == std::numeric_limits<float>::infinity()) return x - x;
  if (x == 0) return x;  // -0 keeps its sign
  const auto [r, quadrant] = float_math::ReduceQuarterTurns(x);
  const double s = (quadrant & 1) != 0 ? float_math::CosSeries(r) : float_math::SinSeries(r);
  return static_cast<float>(quadrant >= 2 ? -s : s);
}
inline float CosFloat(float x) {
  if (x != x || std::abs(x) == std::numeric_limits<float>::infinity()) return x - x;
  const auto [r, quadrant] = float_math::ReduceQuarterTurns(x);
  const double c = (quadrant & 1) != 0 ? float_math::SinSeries(r) : float_math::CosSeries(r);
  return static_cast<float>(quadrant == 1 || quadrant == 2 ? -c : c);
}
/// tan x, as sin x / cos x taken in double and rounded once.
inline float TanFloat(float x) {
  if (x != x || std::abs(x) == std::numeric_limits<float>::infinity()) return x - x;
  if (x == 0) return x;
  const auto [r, quadrant] = float_math::ReduceQuarterTurns(x);
  const double s = float_math::SinSeries(r), c = float_math::CosSeries(r);
  return static_cast<float>((quadrant & 1) != 0 ? -c / s : s / c);
}

}  // namespace base
