/*
 * Turns each 100 Hz window into two band energies and the mean and relative spread of the tilt,
 * which stay readable until the next such window overwrites them.
 */
#include "zizov/motion/classifier/features/TZOnBodyExtractor.h"

#include <cmath>

namespace tz {

void TZOnBodyExtractor::compute(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra) {
  if (buffer.rate_hz != 100) return;
  first_energy_ = BandEnergy(bands_.first, spectra) * 0.125f;
  second_energy_ = BandEnergy(bands_.second, spectra) * 0.125f;
  for (size_t i = 0; i < buffer.size(); ++i) {
    const float x = buffer.x[i], y = buffer.y[i], z = buffer.z[i];
    tilts_.push(std::atan2(x, std::sqrt(y * y + z * z)));
  }
  const TZRingStatistics tilt = tilts_.statistics();
  tilt_mean_ = tilt.mean;
  // A mean of exactly zero gives 0 here instead of a division by zero.
  tilt_variability_ = tilt.mean != 0 ? std::sqrt(tilt.variance) / tilt.mean : 0.0f;
}

float TZOnBodyExtractor::BandEnergy(const TZBinRange& band, const TZAxisSpectra& spectra) const {
  // Bands start as {0, 0}, so a last bin of 0 marks one that was not set.
  if (band.last == 0) return 0;
  float sum = 0;
  for (size_t k = band.first; k <= band.last && k < kSpectrumBins; ++k)
    sum += activity_code_ == kWithoutZ ? spectra.sum[k] - spectra.z[k] : spectra.sum[k];
  return sum;
}

}  // namespace tz
