/*
 * Turns 256 samples into 128 power bins. HammingSpectrum unrolls the ring into a local copy,
 * weights that and hands it to PowerSpectrum, so the ring itself is not changed.
 */
#include "zizov/motion/classifier/features/TZSpectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "zizov/dsp/real_fft.h"

namespace tz {
namespace {

/// fft_real_256 returns 2X, so |2X|^2 / 32 = |X|^2 / 8.
constexpr float kPowerScale = 1.0f / 32;
constexpr size_t kHalf = kSpectrumWindow / 2;

/// w(n) = 0.54 - 0.46 cos(2 pi n / 255).
float Hamming(size_t n) {
  return 0.54f - 0.46f * std::cos(2 * std::numbers::pi_v<float> * static_cast<float>(n) /
                                  (kSpectrumWindow - 1));
}

}  // namespace

void PowerSpectrum(std::span<const float, kSpectrumWindow> samples, TZSpectrum& out) {
  alignas(16) std::array<float, kSpectrumWindow> packed;
  dsp::fft_real_256(samples, packed);
  // Bin 0 stands for the samples' constant part, gravity for instance, and stays out of every
  // later sum.
  out[0] = 0;
  for (size_t k = 1; k < kSpectrumBins; ++k) {
    const float re = packed[2 * k];
    const float im = packed[2 * k + 1];
    out[k] = (re * re + im * im) * kPowerScale;
  }
}

void RingSamples(const TZAxisRing& ring, std::span<float, kSpectrumWindow> out) {
  // The zeros go in first because the caller's array may be uninitialised and a part-filled ring
  // does not cover it.
  std::fill(out.begin(), out.end(), 0.0f);
  ring.copyOldestFirst(out);
}

void HammingSpectrum(const TZAxisRing& ring, TZSpectrum& out) {
  alignas(16) std::array<float, kSpectrumWindow> work;
  RingSamples(ring, work);
  for (size_t n = 0; n < kHalf; ++n) {
    const float weight = Hamming(n);
    work[n] *= weight;
    work[kSpectrumWindow - 1 - n] *= weight;
  }
  // The loop has already weighted all 256 samples, as n = 127 also reaches 128; this second factor
  // is about 0.99997.
  work[kHalf] *= Hamming(kHalf);
  PowerSpectrum(work, out);
}

// Adding the powers of three perpendicular axes gives a sum that does not depend on how the device
// is turned, as long as it keeps that orientation.
void SumSpectra(const TZSpectrum& x, const TZSpectrum& y, const TZSpectrum& z, TZSpectrum& out) {
  for (size_t k = 0; k < kSpectrumBins; ++k) out[k] = x[k] + y[k] + z[k];
}

}  // namespace tz
