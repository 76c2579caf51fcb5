// Pairs of samples are taken as complex values, transformed in radix 2, and then separated into the
// spectrum of the real signal.
#include "zizov/dsp/real_fft.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <numbers>
#include <utility>

namespace dsp {
namespace {

struct Complex {
  float re;
  float im;
};

constexpr Complex operator+(Complex a, Complex b) { return {a.re + b.re, a.im + b.im}; }
constexpr Complex operator-(Complex a, Complex b) { return {a.re - b.re, a.im - b.im}; }
constexpr Complex Conjugate(Complex a) { return {a.re, -a.im}; }
constexpr Complex operator*(Complex a, Complex b) {
  return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
}

/// e^(-i angle) by its series, for an angle from 0 to pi.
consteval Complex Rotation(double angle) {
  double parts[2] = {};
  double term = 1;
  for (int power = 0; power < 40; ++power) {
    parts[power % 2] += power % 4 < 2 ? term : -term;
    term *= angle / (power + 1);
  }
  return {static_cast<float>(parts[0]), static_cast<float>(-parts[1])};
}

constexpr size_t Reversed(size_t index, size_t count) {
  return __builtin_bitreverse32(index) >> (32 - std::countr_zero(count));
}

/// A transform of `kPoints` complex values.
template <size_t kPoints>
class Transform {
 public:
  static void Run(const Complex* in, Complex* out) {
    for (size_t i = 0; i < kHalf; ++i) {
      out[i] = in[i] + in[i + kHalf];
      out[i + kHalf] = in[i] - in[i + kHalf];
    }
    Stages<kHalf / 2>(out);
    for (const auto [a, b] : kSwaps) std::swap(out[a], out[b]);
    Separate(out);
  }

 private:
  static constexpr size_t kHalf = kPoints / 2;

  /// In bit-reversed order: block b of any stage uses entry b.
  static constexpr std::array<Complex, kHalf> kTwiddles = []() consteval {
    std::array<Complex, kHalf> table;
    for (size_t i = 0; i < kHalf; ++i)
      table[i] = Rotation(std::numbers::pi * Reversed(i, kHalf) / kHalf);
    return table;
  }();

  /// For bins 1 to kHalf.
  static constexpr std::array<Complex, kHalf> kSeparators = []() consteval {
    std::array<Complex, kHalf> table;
    for (size_t i = 0; i < kHalf; ++i) table[i] = Rotation(std::numbers::pi * (i + 1) / kPoints);
    return table;
  }();

  /// The pairs of the bit-reversal permutation. Both sizes have 16 indices that are their own
  /// mirror.
  static constexpr auto kSwaps = [] {
    std::array<std::pair<uint8_t, uint8_t>, (kPoints - 16) / 2> swaps;
    size_t count = 0;
    for (size_t i = 0; i < kPoints; ++i) {
      if (i < Reversed(i, kPoints)) swaps[count++] = {i, Reversed(i, kPoints)};
    }
    return swaps;
  }();

  template <size_t kSpan>
  static void Stages(Complex* values) {
    for (size_t block = 0; block < kHalf / kSpan; ++block) {
      const Complex twiddle = kTwiddles[block];
      Complex* const upper = values + 2 * kSpan * block;
      Complex* const lower = upper + kSpan;
      for (size_t i = 0; i < kSpan; ++i) {
        const Complex turned = lower[i] * twiddle;
        lower[i] = upper[i] - turned;
        upper[i] = upper[i] + turned;
      }
    }
    if constexpr (kSpan > 1) Stages<kSpan / 2>(values);
  }

  static void Separate(Complex* bins) {
    bins[0] = {2 * (bins[0].re + bins[0].im), 2 * (bins[0].re - bins[0].im)};
    for (size_t k = 1; k <= kHalf; ++k) {
      const Complex mirror = Conjugate(bins[kPoints - k]);
      const Complex even = bins[k] + mirror;
      const Complex difference = bins[k] - mirror;
      const Complex odd = Complex{difference.im, -difference.re} * kSeparators[k - 1];
      bins[k] = even + odd;
      bins[kPoints - k] = Conjugate(even - odd);
    }
  }
};

template <size_t kSamples>
void Run(std::span<const float, kSamples> in, std::span<float, kSamples> out) {
  Transform<kSamples / 2>::Run(reinterpret_cast<const Complex*>(in.data()),
                               reinterpret_cast<Complex*>(out.data()));
}

}  // namespace

void fft_real_256(std::span<const float, 256> in, std::span<float, 256> out) { Run(in, out); }
void fft_real_512(std::span<const float, 512> in, std::span<float, 512> out) { Run(in, out); }

}  // namespace dsp
