// The spectral peaks of every buffer: per rate the peaks of the x, y and z spectra and of their
// sum between 0.4 and 12 Hz, and at 50 Hz two band amplitudes of the summed spectrum.
#pragma once

#include <array>

#include "zizov/motion/classifier/features/TZPeakFinder.h"
#include "zizov/motion/classifier/features/TZSpectralExtractor.h"

namespace tz {

class TZSpectralPeakExtractor final : public TZSpectralExtractor {
 public:
  enum Rate : size_t { k25Hz, k50Hz, k100Hz, kRates };
  enum Set : size_t { kX, kY, kZ, kSum, kSets };

  bool accepts(uint32_t) const override { return true; }
  void compute(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra) override;

  const TZPeakSet& peaks(Rate rate, Set set) const { return peaks_[rate][set]; }
  /// Root-power sums of the 50 Hz summed spectrum: up to 3 Hz, and from there to 9 Hz.
  float lowBandAmplitude() const { return band_amplitude_[0]; }
  float highBandAmplitude() const { return band_amplitude_[1]; }

 private:
  std::array<std::array<TZPeakSet, kSets>, kRates> peaks_{};
  std::array<float, 2> band_amplitude_{};
};

/// The power of the 100 Hz axis spectra up to 8 Hz, summed over bins 2 to 21 as squares.
class TZLowBandPowerExtractor final : public TZSpectralExtractor {
 public:
  bool accepts(uint32_t rate_hz) const override { return rate_hz == 100; }
  void compute(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra) override;
  float value() const { return value_; }

 private:
  float value_ = 0;
};

}  // namespace tz
