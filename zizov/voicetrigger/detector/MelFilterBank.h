// Triangular filters over a spectrum, evenly spaced on the mel scale.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/voicetrigger/detector/WorkArea.h"
#include "zizov/wire/keyword_blob.h"

namespace keyword {

inline constexpr size_t kFftSize = 512;
inline constexpr size_t kSpectrumBins = kFftSize / 2 + 1;

class MelFilterBank {
 public:
  [[nodiscard]] bool Build(const FrontEndBlock& block, uint32_t sample_rate, WorkArea& area);

  void Apply(std::span<const float, kSpectrumBins> spectrum, std::span<float> energies) const;

 private:
  struct Filter {
    uint32_t first_bin;
    std::span<float> weights;
  };

  /// Fractional bins.
  struct Triangle {
    float lower, centre, upper;
  };

  static bool BuildFilter(Filter& filter, Triangle triangle, WorkArea& area);

  std::span<Filter> filters_;
};

}  // namespace keyword
