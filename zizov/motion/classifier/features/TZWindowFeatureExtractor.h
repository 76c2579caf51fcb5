// The classifier's feature vector, built once per window. From the 50 Hz buffer, with
// Hamming-windowed spectra: axis energies, the spread of the magnitude, of the tilt and azimuth,
// and the low-frequency peaks. From the 100 Hz buffer, with the spectrum summed over this window
// and the previous one (or doubled when there is no recent one): the high-frequency peaks and the
// two widest bands of raised energy. The 50 Hz part runs first within a window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "zizov/motion/classifier/features/TZSpectralExtractor.h"

namespace tz {

/// Columns of the class model's projection.
namespace window_feature {
inline constexpr size_t kDominantEnergy = 0, kDominantExcess = 1, kGaitEnergy = 2,
                        kMagnitudeSpread = 3, kHighPeakSum = 4, kPeakiness = 5, kCentreA = 6,
                        kCentreB = 7, kLevelA = 8, kLevelB = 9, kWidthA = 10, kWidthB = 11,
                        kAngularSpread = 12, kHighProminence = 13, kLowPeakSum = 14, kLowPeaks = 15,
                        kLowPeakPairs = 5, kCount = 25;
}

class TZWindowFeatureExtractor final : public TZSpectralExtractor {
 public:
  using Features = std::array<float, window_feature::kCount>;
  /// A previous 100 Hz spectrum older than this is not summed in, µs.
  static constexpr uint64_t kPreviousSpectrumAge = 10'240'000;

  bool accepts(uint32_t rate_hz) const override { return rate_hz == 50 || rate_hz == 100; }
  void compute(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra) override;
  bool wantsAlternate(uint32_t rate_hz) const override { return rate_hz == 50; }

  const Features& features() const { return features_; }
  /// Set after the first 50 Hz computation.
  bool ready() const { return ready_; }

 private:
  void Compute50(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra);
  void Compute100(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra);
  void AxisEnergies(const TZAxisSpectra& spectra);
  void Spreads(const TZSampleBuffer& buffer);
  void LowPeaks(const TZSpectrum& sum);

  bool ready_ = false;
  TZSpectrum previous_sum_{};
  Features features_{};
  uint64_t previous_time_us_ = 0;
};

}  // namespace tz
