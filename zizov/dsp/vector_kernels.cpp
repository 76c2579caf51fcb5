/*
 * Implements the kernels as plain loops with a fixed order of operations and no state between
 * calls. The element-wise ones take their length from `out`, most of them through Map; sums and
 * dot products go through Reduce, whose four lanes fix the order of addition. The exponential,
 * logarithm and reciprocal work on a float's exponent or mantissa bits and get their precision
 * from a short polynomial or Newton steps.
 */
#include "zizov/dsp/vector_kernels.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>

#include "base/bits.h"

namespace dsp {
namespace {

constexpr size_t kLanes = 4;

namespace float_bits {
constexpr base::Field kExponent{.shift = 23, .width = 8};
constexpr int kBias = 127;
}  // namespace float_bits

template <typename In, typename Function>
void Map(std::span<const In> in, Output out, Function function) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = function(in[i]);
}

/// Four running sums, joined at the end; then the remainder one by one.
template <typename Accumulate>
float Reduce(size_t count, Accumulate accumulate) {
  // The lanes start at 0, so a count of 0 gives 0. A count of 9 takes two blocks and then index 8
  // alone.
  std::array<float, kLanes> lanes{};
  size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (size_t lane = 0; lane < kLanes; ++lane) lanes[lane] = accumulate(lanes[lane], i + lane);
  }
  // The pairing is part of the result: another order of these additions could round differently.
  float total = (lanes[0] + lanes[1]) + (lanes[2] + lanes[3]);
  for (; i < count; ++i) total = accumulate(total, i);
  return total;
}

/// The coefficients go from the highest power down.
float Polynomial(float x, Input coefficients) {
  float value = 0;
  for (const float coefficient : coefficients) value = value * x + coefficient;
  return value;
}

// For exponents from -126 to 127, whose biased values 1 to 254 make a normal float: 3 puts 130 in
// the exponent field, which is 8.
float PowerOfTwo(int exponent) {
  return std::bit_cast<float, uint32_t>(float_bits::kExponent.of(exponent + float_bits::kBias));
}

float Reciprocal(float x) {
  constexpr base::Field kBelowEstimate{.shift = 0, .width = 15};
  const float exact = 1 / x;
  // Zeros, infinities, NaN and subnormal results skip the refinement, which would turn 1 / 0 into
  // NaN.
  if (!std::isnormal(exact)) return exact;
  // Clearing 15 of the 23 mantissa bits leaves 8, and each step below roughly squares the relative
  // error. For x = 3 the estimate is 0.33300781, then 0.33333302, then 1/3 to float precision.
  float estimate = std::bit_cast<float>(kBelowEstimate.with(std::bit_cast<uint32_t>(exact), 0));
  for (int step = 0; step < 2; ++step) estimate *= std::fma(-x, estimate, 2.0f);
  return estimate;
}

float Exponential(float x) {
  constexpr float kLowest = -103.27893f, kHighest = 88.72284f;
  constexpr float kLog2E = 1.442695f;
  constexpr float kLn2High = 0.6933594f, kLn2Low = -0.00021219444f;
  constexpr float kSeries[] = {0.00019875691f, 0.0013981999f, 0.008333452f,
                               0.041665796f,   0.16666666f,   0.5f};
  // A NaN would pass the clamp and reach the cast to int, which is undefined for it.
  if (std::isnan(x)) return x;

  x = std::clamp(x, kLowest, kHighest);
  const float twos = std::nearbyint(x * kLog2E);
  // ln 2 is taken off in two parts: the high one has so few bits that its product with `twos` is
  // exact, and the low one corrects it.
  const float rest = x - twos * kLn2High - twos * kLn2Low;
  const float mantissa = 1 + rest + rest * rest * Polynomial(rest, kSeries);
  // In two halves, as 2^twos itself may not be a float.
  const int exponent = static_cast<int>(twos);
  // At the lowest argument the exponent is -149, split into -74 and -75; at the highest it is 128,
  // split into 64 and 64.
  return mantissa * PowerOfTwo(exponent / 2) * PowerOfTwo(exponent - exponent / 2);
}

float Logarithm(float x) {
  constexpr int kSteps = 8;
  constexpr float kLn2 = 0.69314718f;
  /// Of 1, 1 + 1/8, ... 2.
  constexpr float kLogOfStep[kSteps + 1] = {0,           0.11778304f, 0.22314355f,
                                            0.31845373f, 0.40546511f, 0.48550782f,
                                            0.55961579f, 0.62860866f, kLn2};
  constexpr float kSeries[] = {-1.0f / 6, 1.0f / 5, -1.0f / 4, 1.0f / 3, -1.0f / 2, 1};
  if (!std::isnormal(x) || x < 0) return std::log(x);

  const uint32_t bits = std::bit_cast<uint32_t>(x);
  const int exponent = float_bits::kExponent.as<int>(bits) - float_bits::kBias;
  const float mantissa = std::bit_cast<float>(float_bits::kExponent.with(bits, float_bits::kBias));
  // Rounds to the nearest eighth, 0 to 8. A mantissa of 1.9375 or more gives 8, hence the ninth
  // table entry.
  const int step = static_cast<int>((mantissa - 1) * kSteps + 0.5f);
  const float nearest = 1 + static_cast<float>(step) / kSteps;
  const float rest = (mantissa - nearest) / nearest;
  // For x = 0.99 the exponent is -1 and the step 8, so -kLn2 + kLn2 cancels exactly and leaves
  // log(1 - 0.01) at full precision. This needs the last table entry to be kLn2 itself.
  return (exponent * kLn2 + kLogOfStep[step]) + rest * Polynomial(rest, kSeries);
}

}  // namespace

void vf_from_i16(std::span<const int16_t> in, Output out) {
  Map(in, out, [](int16_t x) { return x; });
}

void vf_mul(Input a, Input b, Output out) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = a[i] * b[i];
}

void vf_add_scalar(Input in, float addend, Output out) {
  Map(in, out, [=](float x) { return x + addend; });
}

void vf_scale_add(Input in, float scale, float addend, Output out) {
  Map(in, out, [=](float x) { return std::fma(x, scale, addend); });
}

void vf_scale_sum2(Input a, float a_scale, Input b, float b_scale, Output out) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = std::fma(b[i], b_scale, a[i] * a_scale);
}

void vf_neg(Input in, Output out) {
  Map(in, out, [](float x) { return -x; });
}

void vf_cplx_sqmag(Input pairs, Output out) {
  // Works in place from the start of `pairs`: element i is written after 2i and 2i + 1 are read,
  // and later reads lie beyond it.
  for (size_t i = 0; i < out.size(); ++i) {
    const float real = pairs[2 * i];
    const float imaginary = pairs[2 * i + 1];
    out[i] = real * real + imaginary * imaginary;
  }
}

void vf_sqrt(Input in, Output out) {
  Map(in, out, [](float x) { return std::sqrt(x); });
}

void vf_recip(Input in, Output out) { Map(in, out, Reciprocal); }
void vf_exp(Input in, Output out) { Map(in, out, Exponential); }
void vf_log(Input in, Output out) { Map(in, out, Logarithm); }

float vf_sum(Input in) {
  return Reduce(in.size(), [=](float sum, size_t i) { return sum + in[i]; });
}

float vf_mean(Input in) { return in.empty() ? 0 : vf_sum(in) / in.size(); }

float vf_dot(Input a, Input b) {
  return Reduce(a.size(), [=](float sum, size_t i) { return std::fma(a[i], b[i], sum); });
}

void sgemv_rowmajor(Input matrix, Input x, Output y) {
  // The subspan runs on to the end of the matrix, so x goes first: vf_dot takes its length from
  // there. `y` must not overlap x or the matrix, which later rows still read.
  for (size_t row = 0; row < y.size(); ++row) y[row] += vf_dot(x, matrix.subspan(row * x.size()));
}

}  // namespace dsp
