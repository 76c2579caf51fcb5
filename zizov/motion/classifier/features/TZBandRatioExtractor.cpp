// The reference values are the mean acceleration of the 100 Hz axes (g): a loud window that the
// models leave open is class 0 unless the device's y axis carries the gravity.
#include "zizov/motion/classifier/features/TZBandRatioExtractor.h"

#include <algorithm>
#include <cmath>

namespace tz {
namespace {

/// Bins are summed as bin / 64.
float Energy(const TZSpectrum& s, const TZBinRange& range) {
  float sum = 0;
  // The range includes its last bin and is cut off at the end of the spectrum.
  for (size_t k = range.first; k <= range.last && k < kSpectrumBins; ++k) sum += s[k] / 64;
  return sum;
}

float Linear(const std::array<float, 4>& k, float w, float a, float c) {
  // k[0] is the constant term.
  return k[0] + k[1] * w + k[2] * a + k[3] * c;
}

float MeanOf(const TZAxisRing& ring) {
  TZRingStatistics statistics;
  return ring.newestStatistics(ring.size(), statistics) ? statistics.mean : 0.0f;
}

}  // namespace

void TZBandRatioExtractor::compute(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra) {
  // At another rate the previous result and latch stay in place.
  if (buffer.rate_hz != 100) return;
  const float total = Energy(spectra.sum, {1, kSpectrumBins - 1});
  // Reads loud_ as the previous window left it, so this must come before the next line updates it.
  // One very loud window thus forces the second set on the window after it.
  const bool second_set = total > model_.total_limit || loud_;
  loud_ = total > model_.latch_limit;
  const TZBinRange& ratio_band = second_set ? model_.middle_band : model_.low_band;
  const float y_energy = Energy(spectra.y, ratio_band);
  const float c = y_energy != 0 ? Energy(spectra.x, ratio_band) / y_energy : 0.0f;
  // Makes w and a percentages: with a total of 4, a band of 1 becomes 25. A zero total makes both
  // 0, which Classify() turns into kind 3.
  const float share = total > 0 ? 100 / total : 0.0f;
  const float w = Energy(spectra.sum, model_.low_band) * share;
  const float a = Energy(spectra.sum, second_set ? model_.middle_band : model_.high_band) * share;

  const TZBandRatioCoefficients& set = model_.sets[second_set ? 1 : 0];
  result_.binary = 1 / (1 + std::exp(-Linear(set.binary, w, a, c)));
  // The third class has a fixed score of 1 in the sum. With o0 = 2 and o1 = 1 the probabilities
  // are 0.5, 0.25 and 0.25.
  const float o0 = std::exp(Linear(set.multi[0], w, a, c));
  const float o1 = std::exp(Linear(set.multi[1], w, a, c));
  result_.probabilities = {o0 / (1 + o0 + o1), o1 / (1 + o0 + o1), 0};
  result_.probabilities[2] = 1 - result_.probabilities[0] - result_.probabilities[1];
  result_.kind =
      Classify(set, w, a, second_set, {MeanOf(buffer.x), MeanOf(buffer.y), MeanOf(buffer.z)});
}

uint32_t TZBandRatioExtractor::Classify(const TZBandRatioCoefficients& set, float w, float a,
                                        bool second_set,
                                        const std::array<float, 3>& reference) const {
  // The order of the tests matters: little energy in both bands decides before either model is
  // consulted, and the binary model comes before the three-class one. Both models' outputs are
  // read from result_, so compute() must fill them first.
  if (w < 10 && a < 20) return 3;
  if (result_.binary > set.binary_threshold) return 2;
  const auto& p = result_.probabilities;
  const size_t best = static_cast<size_t>(std::max_element(p.begin(), p.end()) - p.begin());
  // The rest class is never returned as such; it falls through, as does a best class below its
  // threshold.
  if (best < 2 && p[best] >= set.class_threshold[best]) return static_cast<uint32_t>(best);
  if (!second_set) return 3;
  const bool upright =
      std::fabs(reference[1]) >= 0.8f && std::fabs(reference[0]) + std::fabs(reference[2]) <= 0.8f;
  // The sign of the y axis does not matter: a reference of (0.1, -0.98, 0.1) is upright and gives
  // 3.
  return upright ? 3 : 0;
}

}  // namespace tz
