// Pairs of samples are taken as complex values, transformed in radix 2, and then separated into the
// spectrum of the real signal.
//
// The stages work on the real and the imaginary parts in two arrays of their own, so that each
// butterfly loop runs four or more values at a time; every value still goes through the same
// operations, in the same order, as in the plain complex form.
#include "zizov/dsp/real_fft.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <numbers>

namespace dsp {
namespace {

struct Complex {
  float re;
  float im;
};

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
  static void Run(const float* in, float* out) {
    alignas(16) float re[kPoints];
    alignas(16) float im[kPoints];
    FirstStage(in, re, im);
    Stages<kHalf / 2>(re, im);
    Separate(re, im, out);
  }

 private:
  static constexpr size_t kHalf = kPoints / 2;

  /// The conjugates of e^(i pi j / kHalf) in bit-reversed order: block b of any stage uses entry b.
  static constexpr std::array<Complex, kHalf> kTwiddles = []() consteval {
    std::array<Complex, kHalf> table;
    for (size_t i = 0; i < kHalf; ++i)
      table[i] = Rotation(std::numbers::pi * Reversed(i, kHalf) / kHalf);
    return table;
  }();

  /// For bins 1 to kHalf: the conjugates of e^(i 2 pi k / (2 kPoints)).
  static constexpr std::array<Complex, kHalf> kSeparators = []() consteval {
    std::array<Complex, kHalf> table;
    for (size_t i = 0; i < kHalf; ++i) table[i] = Rotation(std::numbers::pi * (i + 1) / kPoints);
    return table;
  }();

  /// Where each bin of the natural order lies after the stages.
  static constexpr std::array<uint16_t, kPoints> kOrder = [] {
    std::array<uint16_t, kPoints> order;
    for (size_t i = 0; i < kPoints; ++i) order[i] = Reversed(i, kPoints);
    return order;
  }();

  /// out[a] = z[a] + z[a + N/2], out[a + N/2] = z[a] - z[a + N/2].
  static void FirstStage(const float* in, float* re, float* im) {
    for (size_t i = 0; i < kHalf; ++i) {
      const float upper_re = in[2 * i], upper_im = in[2 * i + 1];
      const float lower_re = in[2 * (i + kHalf)], lower_im = in[2 * (i + kHalf) + 1];
      re[i] = upper_re + lower_re;
      im[i] = upper_im + lower_im;
      re[i + kHalf] = upper_re - lower_re;
      im[i + kHalf] = upper_im - lower_im;
    }
  }

  /// Blocks of 2 kSpan values: the lower half is turned by the block's twiddle, then
  /// p' = p + w q and q' = p - w q.
  template <size_t kSpan>
  static void Stages(float* re, float* im) {
    for (size_t block = 0; block < kHalf / kSpan; ++block) {
      const Complex w = kTwiddles[block];
      float* const upper_re = re + 2 * kSpan * block;
      float* const upper_im = im + 2 * kSpan * block;
      float* const lower_re = upper_re + kSpan;
      float* const lower_im = upper_im + kSpan;
      for (size_t i = 0; i < kSpan; ++i) {
        const float turned_re = lower_re[i] * w.re - lower_im[i] * w.im;
        const float turned_im = lower_re[i] * w.im + lower_im[i] * w.re;
        lower_re[i] = upper_re[i] - turned_re;
        lower_im[i] = upper_im[i] - turned_im;
        upper_re[i] = upper_re[i] + turned_re;
        upper_im[i] = upper_im[i] + turned_im;
      }
    }
    if constexpr (kSpan > 1) Stages<kSpan / 2>(re, im);
  }

  /// Undoes the bit-reversed order while it splits bins k and N - k into twice the real signal's
  /// bin k, k = 1 to N/2; bin 0 carries twice the DC and, in its imaginary part, twice the Nyquist
  /// value.
  static void Separate(const float* re, const float* im, float* out) {
    out[0] = 2 * (re[0] + im[0]);
    out[1] = 2 * (re[0] - im[0]);
    for (size_t k = 1; k <= kHalf; ++k) {
      const size_t at = kOrder[k], mirror_at = kOrder[kPoints - k];
      // The mirror bin is conjugated.
      const float even_re = re[at] + re[mirror_at];
      const float even_im = im[at] + -im[mirror_at];
      const float difference_re = re[at] - re[mirror_at];
      const float difference_im = im[at] - -im[mirror_at];
      // (difference.im, -difference.re) x separator.
      const Complex s = kSeparators[k - 1];
      const float odd_re = difference_im * s.re - -difference_re * s.im;
      const float odd_im = difference_im * s.im + -difference_re * s.re;
      out[2 * k] = even_re + odd_re;
      out[2 * k + 1] = even_im + odd_im;
      out[2 * (kPoints - k)] = even_re - odd_re;
      out[2 * (kPoints - k) + 1] = -(even_im - odd_im);
    }
  }
};

}  // namespace

void fft_real_256(std::span<const float, 256> in, std::span<float, 256> out) {
  Transform<128>::Run(in.data(), out.data());
}

void fft_real_512(std::span<const float, 512> in, std::span<float, 512> out) {
  Transform<256>::Run(in.data(), out.data());
}

}  // namespace dsp
