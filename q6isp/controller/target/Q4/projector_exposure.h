// The arithmetic of the manual exposure with the projector and of the projector's repeat
// sequence: the total gain, the frame-rate window of the configuration and the longest exposure
// it allows, and which repeat sequences the projector refuses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "base/arithmetic.h"
#include "q6isp/controller/target/Q4/bracket_record.h"

namespace q6isp::controller::q4 {

/// The total gain of a manual exposure: the ISP gain times the analogue, then the digital, 8.8.
constexpr uint32_t TotalGain(uint32_t analog, uint32_t isp, uint32_t digital) {
  return (((isp * analog) >> 8) * digital) >> 8;
}

/// The exposure (µs) cut to the configuration's longest frame, or nullopt when the frame rate or
/// the exposure lies outside the configuration. Rates are 8.8 frames per second; a rate of 0
/// leaves the rate free, and a configuration without a slowest rate sets no longest frame.
constexpr std::optional<uint32_t> ExposureWithinRates(uint32_t exposure, uint32_t frameRate,
                                                      uint32_t slowest, uint32_t fastest) {
  constexpr uint32_t kFrameTimeNumerator = 256'000'000;
  constexpr uint32_t kFrameRateSlack = 128;
  constexpr uint32_t kFrameRateFraction = 0xFF;
  const uint32_t ceiling = (fastest + kFrameRateSlack) & ~kFrameRateFraction;
  if (frameRate != 0) {
    if (frameRate < slowest || frameRate > ceiling) return std::nullopt;
    if (exposure > base::DivideOrZero(kFrameTimeNumerator, frameRate)) return std::nullopt;
  }
  const uint32_t longest = base::DivideOrZero(kFrameTimeNumerator, slowest);
  return longest == 0 ? exposure : std::min(exposure, longest);
}

/// A repeat sequence the projector refuses: two floods in a row, or one at both ends.
constexpr bool FloodsAdjacent(const uint32_t* codes, size_t count) {
  const uint32_t flood = ProjectorPatternCode(wire::kProjectorPatternFlood);
  for (size_t i = 1; i < count; ++i) {
    if (codes[i] == flood && codes[i - 1] == flood) return true;
  }
  return count > 1 && codes[0] == flood && codes[count - 1] == flood;
}

}  // namespace q6isp::controller::q4
