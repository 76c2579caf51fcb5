#include "zizov/voicetrigger/detector/MelFilterBank.h"

#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "zizov/dsp/vector_kernels.h"

namespace keyword {
namespace {

constexpr double kMelsPerDecade = 2595, kBreakHz = 700;

double MelOf(double hertz) { return kMelsPerDecade * std::log10(1 + hertz / kBreakHz); }
double HertzOf(double mel) { return kBreakHz * (std::pow(10.0, mel / kMelsPerDecade) - 1); }

}  // namespace

bool MelFilterBank::Build(const FrontEndBlock& block, uint32_t sample_rate, WorkArea& area) {
  const float nyquist = sample_rate / 2;
  const float high = block.high_cut_off < 0 ? nyquist : block.high_cut_off;
  if (!(high > block.low_cut_off && high <= nyquist + 1) || !area.Take(filters_, block.channels))
    return false;

  const double lowest = block.low_cut_off >= 0 ? MelOf(block.low_cut_off) : 0;
  const double spacing = (MelOf(std::min(high, nyquist)) - lowest) / (block.channels + 1);
  const auto edge = [&](size_t index) -> float {
    return block.frequency_scale * HertzOf(lowest + index * spacing) / nyquist * kSpectrumBins;
  };
  const float least_half_width = block.least_half_width / nyquist * kSpectrumBins;

  for (size_t channel = 0; channel < filters_.size(); ++channel) {
    const float centre = edge(channel + 1);
    const Triangle triangle{.lower = std::min(edge(channel), centre - least_half_width),
                            .centre = centre,
                            .upper = std::max(edge(channel + 2), centre + least_half_width)};
    if (!BuildFilter(filters_[channel], triangle, area)) return false;
  }
  return true;
}

bool MelFilterBank::BuildFilter(Filter& filter, Triangle triangle, WorkArea& area) {
  const auto bin_at = [](float position) {
    return std::min<size_t>(base::SaturateCast<uint32_t>(std::nearbyint(position)), kSpectrumBins);
  };
  filter.first_bin = bin_at(triangle.lower);
  const size_t end = std::min(bin_at(triangle.upper) + 1, kSpectrumBins);
  if (end < filter.first_bin || !area.Take(filter.weights, end - filter.first_bin)) return false;

  float bin = filter.first_bin;
  for (float& weight : filter.weights) {
    weight = bin < triangle.centre ? (bin - triangle.lower) / (triangle.centre - triangle.lower)
                                   : (triangle.upper - bin) / (triangle.upper - triangle.centre);
    weight = std::max(weight, 0.0f);
    ++bin;
  }
  return true;
}

void MelFilterBank::Apply(std::span<const float, kSpectrumBins> spectrum,
                          std::span<float> energies) const {
  for (size_t channel = 0; channel < filters_.size(); ++channel) {
    energies[channel] =
        dsp::vf_dot(filters_[channel].weights, spectrum.subspan(filters_[channel].first_bin));
  }
}

}  // namespace keyword
