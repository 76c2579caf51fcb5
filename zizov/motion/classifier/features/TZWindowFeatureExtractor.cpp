// Peakiness (feature 5) of a spectrum whose bins are all equal is 1, as the mean of its highest
// bins equals its mean; a spectrum of zeros gives 0.
#include "zizov/motion/classifier/features/TZWindowFeatureExtractor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "zizov/motion/classifier/features/TZBandTracker.h"
#include "zizov/motion/classifier/features/TZPeakFinder.h"

namespace tz {
namespace {

namespace f = window_feature;

constexpr size_t kHighFirst = 36;  ///< Bins 36 to 127 at 50 Hz: 7 Hz and above.
constexpr size_t kGaitFirst = 3;   ///< Bins 3 to 25 at 50 Hz: 0.5 to 5 Hz.
constexpr size_t kGaitLast = 25;
constexpr size_t kPeakinessFirst = 3;
constexpr float kMagnitudeScale = 0.125f;
constexpr float kTakenProminence = 0.3f;
constexpr double kDegrees = 180 / std::numbers::pi;

// Both ends are included and nothing is clipped, so `last` must stay below kSpectrumBins.
float Sum(const TZSpectrum& s, size_t first, size_t last) {
  float sum = 0;
  for (size_t k = first; k <= last; ++k) sum += s[k];
  return sum;
}

/// Population standard deviation of `count` values produced by `value(i)`.
template <typename F>
float Deviation(size_t count, F&& value) {
  // Each value is produced three times, once for the mean and twice for its square, so `value`
  // must return the same result for the same index. No values give 0.
  if (count == 0) return 0;
  float sum = 0, squares = 0;
  for (size_t i = 0; i < count; ++i) sum += value(i);
  const float mean = sum / static_cast<float>(count);
  for (size_t i = 0; i < count; ++i) squares += (value(i) - mean) * (value(i) - mean);
  return std::sqrt(squares / static_cast<float>(count));
}

// The mean of the bins more than one deviation above the overall mean, divided by that mean. With
// 124 bins of 1 and one of 126, the mean is 2 and the deviation about 11.1, so only the 126 passes
// 13.1 and the result is 63.
float Peakiness(const TZSpectrum& s) {
  constexpr size_t kCount = kSpectrumBins - kPeakinessFirst;
  const float mean = Sum(s, kPeakinessFirst, kSpectrumBins - 1) / kCount;
  const float deviation = Deviation(kCount, [&](size_t i) { return s[kPeakinessFirst + i]; });
  float high = 0;
  size_t count = 0;
  for (size_t k = kPeakinessFirst; k < kSpectrumBins; ++k)
    if (s[k] > mean + deviation) high += s[k], ++count;
  // This test has to come before the next one: an all-zero spectrum has no high bins either and
  // would otherwise give 1.
  if (mean == 0) return 0;
  if (count == 0) return 1;
  return high / static_cast<float>(count) / mean;
}

}  // namespace

// The two rates fill different features, and a 25 Hz buffer changes nothing.
void TZWindowFeatureExtractor::compute(const TZSampleBuffer& buffer, const TZAxisSpectra& spectra) {
  if (buffer.rate_hz == 50) Compute50(buffer, spectra);
  if (buffer.rate_hz == 100) Compute100(buffer, spectra);
}

void TZWindowFeatureExtractor::Compute50(const TZSampleBuffer& buffer,
                                         const TZAxisSpectra& spectra) {
  AxisEnergies(spectra);
  Spreads(buffer);
  features_[f::kPeakiness] = Peakiness(spectra.sum);
  LowPeaks(spectra.sum);
  ready_ = true;
}

/// Features 0 to 2; ties in the ranking go to the later axis.
void TZWindowFeatureExtractor::AxisEnergies(const TZAxisSpectra& spectra) {
  const TZSpectrum* axes[3] = {&spectra.x, &spectra.y, &spectra.z};
  float high[3], gait[3];
  size_t dominant = 0, weakest = 0;
  for (size_t axis = 0; axis < 3; ++axis) {
    high[axis] = Sum(*axes[axis], kHighFirst, kSpectrumBins - 1);
    gait[axis] = Sum(*axes[axis], kGaitFirst, kGaitLast);
    // Both indices point at entries already written, so the unfilled rest of `high` is never read.
    // Energies of 2, 5 and 5 make axis 2 dominant and axis 0 weakest; three equal ones make axis 2
    // both, and the excess is then 0.
    if (high[axis] >= high[dominant]) dominant = axis;
    if (high[axis] <= high[weakest]) weakest = axis;
  }
  features_[f::kDominantEnergy] = high[dominant];
  // The differences are signed: a bin where the weakest axis is the stronger one lowers the
  // excess.
  float excess = 0;
  for (size_t k = kHighFirst; k < kSpectrumBins - 1; ++k)
    excess += (*axes[dominant])[k] - (*axes[weakest])[k];
  features_[f::kDominantExcess] = excess;
  // Each axis competes anew here, so the winner may differ from the dominant axis of the high
  // band.
  features_[f::kGaitEnergy] = std::max({gait[0], gait[1], gait[2]});
}

/// Features 3 and 12, over the buffer's samples oldest first.
void TZWindowFeatureExtractor::Spreads(const TZSampleBuffer& buffer) {
  const size_t count = buffer.size();
  auto magnitude = [&](size_t i) {
    const float x = buffer.x[i], y = buffer.y[i], z = buffer.z[i];
    return std::sqrt(x * x + y * y + z * z) * kMagnitudeScale;
  };
  float mean = 0;
  for (size_t i = 0; i < count; ++i) mean += magnitude(i);
  mean = count > 0 ? mean / static_cast<float>(count) : 0.0f;
  // A sum of absolute deviations, not a mean, so it grows with the number of samples: 256 samples
  // alternating between 0.9 and 1.1 g give 256 * 0.1 * 0.125 = 3.2.
  float spread = 0;
  for (size_t i = 0; i < count; ++i) spread += std::fabs(magnitude(i) - mean);
  features_[f::kMagnitudeSpread] = spread;

  // The angle from -z: a sample of (0, 0, -1) gives 0 and one of (1, 0, 0) gives 90 degrees.
  const float tilt = Deviation(count, [&](size_t i) {
    const float x = buffer.x[i], y = buffer.y[i];
    return std::atan2(std::sqrt(x * x + y * y), -buffer.z[i]);
  });
  const float azimuth =
      Deviation(count, [&](size_t i) { return std::atan2(buffer.y[i], buffer.x[i]); });
  features_[f::kAngularSpread] = static_cast<float>((tilt + azimuth) * kDegrees);
}

/// Features 14 to 24.
void TZWindowFeatureExtractor::LowPeaks(const TZSpectrum& sum) {
  const TZPeakSet peaks =
      FindPeaks(sum, 50, {.low_hz = 0.5f, .high_hz = 7, .floor = 0.125f, .min_prominence = 0});
  // Clearing first keeps pairs that this window does not fill from showing an earlier window's
  // peaks.
  std::fill(features_.begin() + f::kLowPeaks, features_.end(), 0.0f);
  float total = 0;
  size_t taken = 0;
  for (size_t n = 0; n < peaks.count && taken < f::kLowPeakPairs; ++n) {
    const TZPeak& peak = peaks.peaks[n];
    // Skipped peaks leave no gap: prominences of 0.5, 0.2 and 0.4 fill the first two pairs with
    // the first and third peak. The pairs keep the finder's order, strongest value first, and only
    // taken peaks enter the total.
    if (!(peak.prominence > kTakenProminence)) continue;
    features_[f::kLowPeaks + 2 * taken] = peak.prominence;
    features_[f::kLowPeaks + 2 * taken + 1] = peak.value;
    total += peak.value;
    ++taken;
  }
  features_[f::kLowPeakSum] = total;
}

void TZWindowFeatureExtractor::Compute100(const TZSampleBuffer& buffer,
                                          const TZAxisSpectra& spectra) {
  TZSpectrum summed;
  // A stored time of 0 means that there is no previous spectrum yet.
  const bool recent =
      previous_time_us_ != 0 && buffer.newest_time_us - previous_time_us_ < kPreviousSpectrumAge;
  // Without a recent predecessor the current spectrum counts twice, which keeps the levels on the
  // scale of two windows: 0.3 now and 0.5 before give 0.8, and 0.3 alone gives 0.6.
  for (size_t k = 0; k < kSpectrumBins; ++k)
    summed[k] = spectra.sum[k] + (recent ? previous_sum_[k] : spectra.sum[k]);

  // At 0.39 Hz per bin, 8 Hz rounds to bin 20, and the finder's own upper limit makes 125 the last
  // candidate.
  TZPeakSet peaks =
      FindPeaks(summed, 100, {.low_hz = 8, .high_hz = 50, .floor = 0.05f, .min_prominence = 0});
  float amplitude = 0;
  for (size_t n = 0; n < peaks.count; ++n) amplitude += peaks.peaks[n].value;
  features_[f::kHighPeakSum] = amplitude;

  TZBandTracker tracker(summed, peaks);
  tracker.scan();
  const TZBand& a = tracker.a();
  const TZBand& b = tracker.b();
  features_[f::kCentreA] = a.centre_hz;
  features_[f::kCentreB] = b.centre_hz;
  features_[f::kLevelA] = a.level;
  features_[f::kLevelB] = b.level;
  features_[f::kWidthA] = a.width_hz;
  features_[f::kWidthB] = b.width_hz;
  features_[f::kHighProminence] = tracker.meanProminence();

  // Stored only after the sum above has used the old values. It keeps this window's own spectrum,
  // not `summed`, so that older windows do not pile up.
  previous_sum_ = spectra.sum;
  previous_time_us_ = buffer.newest_time_us;
}

}  // namespace tz
