// The band-ratio class of the 100 Hz window: the shares of three bands of the summed spectrum in
// its total and the x / y ratio of one band go through a binary and a three-class logistic model;
// a loud window (total above the model's limit, or after a very loud one) uses the second set.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/motion/classifier/features/TZFeatureModelData.h"
#include "zizov/motion/classifier/features/TZSpectralExtractor.h"

namespace tz {

struct TZBandRatioResult {
  uint32_t kind = 3;                     ///< 0 to 3.
  float binary = 0;                      ///< Probability of class 2.
  std::array<float, 3> probabilities{};  ///< Classes 0, 1 and the rest.
};

class TZBandRatioExtractor final : public TZSpectralExtractor {
 public:
  explicit TZBandRatioExtractor(const TZBandRatioModel& model = BandRatioModel()) : model_(model) {}

  bool accepts(uint32_t rate_hz) const override { return rate_hz == 100; }
  void compute(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra) override;
  const TZBandRatioResult& result() const { return result_; }

 private:
  uint32_t Classify(const TZBandRatioCoefficients& set, float w, float a, bool second_set,
                    const std::array<float, 3>& reference) const;

  const TZBandRatioModel& model_;
  TZBandRatioResult result_;
  bool loud_ = false;
};

}  // namespace tz
