// Power spectra of 256-sample windows, as the classifier's feature extractors read them: 128 bins
// of rate / 256 Hz, bin 0 cleared. A bin is |X(k)|^2 / 8 for the transform X of the samples.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "zizov/motion/classifier/features/TZAxisRing.h"

namespace tz {

inline constexpr size_t kSpectrumBins = 128;
inline constexpr size_t kSpectrumWindow = 256;
using TZSpectrum = std::array<float, kSpectrumBins>;

/// The power spectrum of 256 samples.
void PowerSpectrum(std::span<const float, kSpectrumWindow> samples, TZSpectrum& out);

/// The ring's samples oldest first, zero after the newest when it is not full.
void RingSamples(const TZAxisRing& ring, std::span<float, kSpectrumWindow> out);

/// The power spectrum of the ring's samples under the classifier's Hamming window. The middle
/// sample is weighted twice, once with each half's last weight: the stored model expects it.
void HammingSpectrum(const TZAxisRing& ring, TZSpectrum& out);

/// Bin by bin.
void SumSpectra(const TZSpectrum& x, const TZSpectrum& y, const TZSpectrum& z, TZSpectrum& out);

}  // namespace tz
