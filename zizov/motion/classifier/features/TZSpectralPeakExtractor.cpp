/*
 * Reduces the spectra of a buffer to peaks and band sums, which are kept per object until the next
 * buffer of the same rate replaces them. The buffer's rate selects the row of the peak table, and
 * the peak search itself is left to FindPeaks.
 */
#include "zizov/motion/classifier/features/TZSpectralPeakExtractor.h"

#include <cmath>

#include "zizov/motion/events/TZLog.h"

namespace tz {
namespace {

constexpr float kLowHz = 0.4f, kHighHz = 12.0f;
constexpr float kAxisFloor = 0.08f, kSumFloor = 0.12f;
constexpr float kMinProminence = 0.42f;

/// 0.25 times the sum of root powers over bins first to last.
float RootSum(const TZSpectrum& s, size_t first, size_t last) {
  float sum = 0;
  for (size_t k = first; k <= last && k < kSpectrumBins; ++k) sum += std::sqrt(s[k]);
  return 0.25f * sum;
}

}  // namespace

void TZSpectralPeakExtractor::compute(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra) {
  Rate rate;
  switch (buffer.rate_hz) {
    case 25:
      rate = k25Hz;
      break;
    case 50:
      rate = k50Hz;
      break;
    case 100:
      rate = k100Hz;
      break;
    // An unknown rate returns before anything is stored, so the earlier results stay.
    default:
      TZ_LOG(1, "Unexpected data rate!\n");
      return;
  }
  const TZPeakSearch axis{kLowHz, kHighHz, kAxisFloor, kMinProminence};
  const TZPeakSearch sum{kLowHz, kHighHz, kSumFloor, kMinProminence};
  peaks_[rate][kX] = FindPeaks(spectra.x, buffer.rate_hz, axis);
  peaks_[rate][kY] = FindPeaks(spectra.y, buffer.rate_hz, axis);
  peaks_[rate][kZ] = FindPeaks(spectra.z, buffer.rate_hz, axis);
  peaks_[rate][kSum] = FindPeaks(spectra.sum, buffer.rate_hz, sum);
  if (rate != k50Hz) return;
  // With c = 50 / 254 = 0.197, 3 / c rounds to 15 and 9 / c to 46, so the bands are bins 2 to 15
  // and 16 to 45 and share no bin.
  const float c = static_cast<float>(buffer.rate_hz) / 254;
  const size_t low_end = static_cast<size_t>(std::lround(3 / c));
  const size_t high_end = static_cast<size_t>(std::lround(9 / c)) - 1;
  band_amplitude_ = {RootSum(spectra.sum, 2, low_end), RootSum(spectra.sum, low_end + 1, high_end)};
}

void TZLowBandPowerExtractor::compute(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra) {
  if (buffer.rate_hz != 100) return;
  float sum = 0;
  // Bins are 0.39 Hz wide at this rate, so 2 to 21 span about 0.8 to 8.2 Hz.
  for (size_t k = 2; k <= 21; ++k)
    sum += spectra.x[k] * spectra.x[k] + spectra.y[k] * spectra.y[k] + spectra.z[k] * spectra.z[k];
  value_ = sum;
}

}  // namespace tz
