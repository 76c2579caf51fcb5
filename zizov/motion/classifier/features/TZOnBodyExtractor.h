// The on-body model's measurements of each 100 Hz window: two band energies of the summed
// spectrum and the variability of the tilt of the y-z plane (the angle of x against it).
#pragma once

#include <cstdint>

#include "zizov/motion/classifier/features/TZAxisRing.h"
#include "zizov/motion/classifier/features/TZFeatureModelData.h"
#include "zizov/motion/classifier/features/TZSpectralExtractor.h"

namespace tz {

class TZOnBodyExtractor final : public TZSpectralExtractor {
 public:
  /// The spectrum's z axis is taken out of the bands for this activity code.
  static constexpr uint8_t kWithoutZ = 19;

  bool accepts(uint32_t rate_hz) const override { return rate_hz == 100; }
  void compute(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra) override;

  /// Both bands are empty until set.
  void setBands(const TZOnBodyBands& bands) { bands_ = bands; }
  void setActivityCode(uint8_t code) { activity_code_ = code; }

  float secondEnergy() const { return second_energy_; }
  /// Standard deviation of the angle over its mean.
  float tiltVariability() const { return tilt_variability_; }
  /// Mean of the angle, radians.
  float tiltMean() const { return tilt_mean_; }

 private:
  float BandEnergy(const TZBinRange& band, const TZAxisSpectra& spectra) const;

  TZOnBodyBands bands_{};
  uint8_t activity_code_ = 0;
  float first_energy_ = 0;
  float second_energy_ = 0;
  float tilt_variability_ = 0;
  float tilt_mean_ = 0;
  TZAxisRing tilts_;
};

}  // namespace tz
