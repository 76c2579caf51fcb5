// Candidates are local maxima not below their left neighbour nor far below the bin two to the
// left, merged when closer than 2.5 bins. The six strongest are measured: each flank is walked
// outwards until it levels out (a drop under a tenth of the steepest drop so far), rises, or
// reaches the rate's step count, and the prominence compares the value with the mean of the two
// flank ends, each at least the floor.
#include "zizov/motion/classifier/features/TZPeakFinder.h"

#include <algorithm>
#include <cmath>

#include "zizov/motion/events/TZLog.h"

namespace tz {
namespace {

constexpr size_t kMaxCandidates = 20;
constexpr size_t kLastBin = kSpectrumBins - 1;

struct Candidate {
  size_t bin;
  float value;
};

struct Candidates {
  std::array<Candidate, kMaxCandidates> items;
  size_t count = 0;
};

/// Flank steps that make a full width at each rate.
size_t StepCount(uint32_t rate_hz) {
  switch (rate_hz) {
    case 100:
      return 1;
    case 50:
      return 3;
    case 25:
      return 4;
    default:
      TZ_LOG(1, "Unexpected data rate!\n");
      return 1;
  }
}

bool IsLocalMaximum(const TZSpectrum& s, size_t i) {
  return s[i] >= s[i - 1] && s[i + 1] <= s[i] && s[i] >= s[i - 2] / 1.2f;
}

Candidates FindCandidates(const TZSpectrum& s, float bin_hz, const TZPeakSearch& search) {
  Candidates found;
  const size_t first =
      std::max<size_t>(2, static_cast<size_t>(std::lround(search.low_hz / bin_hz)));
  const float top = std::min<float>(kLastBin, search.high_hz / bin_hz);
  const size_t end = std::min<size_t>(kLastBin - 1, static_cast<size_t>(std::max(top, 0.0f)));
  for (size_t i = first; i < end; ++i) {
    if (!IsLocalMaximum(s, i)) continue;
    if (found.count > 0) {
      Candidate& previous = found.items[found.count - 1];
      if (static_cast<float>(i - previous.bin) * bin_hz < 2.5f * bin_hz) {
        if (previous.value < 0.9f * s[i]) previous = {i, s[i]};
        continue;
      }
    }
    if (found.count < kMaxCandidates) found.items[found.count++] = {i, s[i]};
  }
  return found;
}

/// Steps from `peak` in direction `step` to where the flank levels out. Never leaves the
/// spectrum: the right flank of a peak near the top stops at the last bin.
size_t FlankWidth(const TZSpectrum& s, size_t peak, int step, size_t step_count) {
  size_t max_steps = std::min<size_t>(peak, 6) - 1;
  if (step > 0) max_steps = std::min(max_steps, kLastBin - peak - 1);
  auto at = [&](size_t k) { return s[peak + static_cast<ptrdiff_t>(k) * step]; };
  float steepest = at(0) - at(1);
  for (size_t k = 1; k <= max_steps; ++k) {
    const float drop = at(k) - at(k + 1);
    steepest = std::max(steepest, drop);
    if (k == step_count || drop < 0.1f * steepest) return k;  // A rise is below a tenth too.
  }
  return max_steps;
}

}  // namespace

TZPeakSet FindPeaks(const TZSpectrum& s, uint32_t rate_hz, const TZPeakSearch& search) {
  const float bin_hz = static_cast<float>(rate_hz) / kSpectrumWindow;
  const size_t step_count = StepCount(rate_hz);
  Candidates found = FindCandidates(s, bin_hz, search);
  std::sort(found.items.begin(), found.items.begin() + found.count,
            [](const Candidate& a, const Candidate& b) { return a.value > b.value; });

  TZPeakSet result;
  const size_t measured = std::min(found.count, TZPeakSet::kCapacity);
  for (size_t n = 0; n < measured; ++n) {
    const auto [bin, value] = found.items[n];
    if (!(value > 0)) continue;  // A flat, empty stretch has no prominence.
    const size_t left = FlankWidth(s, bin, -1, step_count);
    const size_t right = FlankWidth(s, bin, +1, step_count);
    const float base =
        (std::max(search.floor, s[bin - left]) + std::max(search.floor, s[bin + right])) / 2;
    const float prominence = (value - base) / value;
    if (prominence >= search.min_prominence)
      result.peaks[result.count++] = {static_cast<float>(bin) * bin_hz, value, prominence};
  }
  return result;
}

}  // namespace tz
