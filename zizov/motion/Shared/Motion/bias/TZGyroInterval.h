// The nominal interval of a gyro stream whose reports arrive at a measured interval: the nearest
// of the rates the gyro runs at, with the band of measured intervals that keeps it, or for slow
// streams the measured interval itself.
#pragma once

#include <cstdint>

namespace tz {

struct TZNominalInterval {
  static constexpr uint32_t kSlowest = 28'571;  ///< µs; above it the interval is its own nominal.
  static constexpr uint16_t kLongest = 65'535;  ///< µs.

  uint32_t nominal;
  uint16_t lower, upper;
  /// The averaging filter passes samples through.
  bool pass_through;

  bool keeps(uint32_t interval) const { return interval >= lower && interval <= upper; }
  /// The nearest table entry, the larger one on a tie; bounds at the midpoints with the neighbours.
  static TZNominalInterval For(uint32_t interval);
};

}  // namespace tz
