// The classifier's spectral peak finder: the strongest local maxima of a power spectrum within a
// frequency range, each with its prominence against the bins where its flanks level out.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "zizov/motion/classifier/features/TZSpectrum.h"

namespace tz {

struct TZPeak {
  float frequency = 0;   ///< Hz.
  float value = 0;       ///< The bin's power.
  float prominence = 0;  ///< Fraction of the value above its flanks.
};

/// Up to six peaks, strongest first; entries from `count` on are zero.
struct TZPeakSet {
  static constexpr size_t kCapacity = 6;
  std::array<TZPeak, kCapacity> peaks{};
  size_t count = 0;
};

struct TZPeakSearch {
  float low_hz;
  float high_hz;
  float floor;           ///< Flank values below this count as this.
  float min_prominence;  ///< Weaker peaks are not stored.
};

[[nodiscard]] TZPeakSet FindPeaks(const TZSpectrum& spectrum, uint32_t rate_hz,
                                  const TZPeakSearch& search);

}  // namespace tz
