// The Q8 statistics' scales: filter outputs 0 to 3 count 2^28 and outputs 4 to 9 count 2^21 per
// unit of a window's quarter area; the engine keeps the ten outputs in its own bank order.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/drivers/Algorithm/3A/Q8/af_statistics.h"

namespace af {

inline constexpr uint64_t kHighBandScale = uint64_t{1} << 28;
inline constexpr uint64_t kLowBandScale = uint64_t{1} << 21;
/// The filter output of each engine bank.
inline constexpr uint32_t kEngineOrder[10] = {6, 7, 4, 5, 8, 9, 0, 1, 2, 3};
/// The bank of the AF score (filter output 4).
inline constexpr size_t kAFScoreBank = 2;

constexpr uint64_t FilterScale(uint32_t output) {
  return output < 4 ? kHighBandScale : kLowBandScale;
}

/// A quarter of an area of `width` x `height`: the product as a signed 32-bit value, shifted.
constexpr uint64_t QuarterArea(uint32_t width, uint32_t height) {
  const int32_t product = static_cast<int32_t>(width * height);
  return static_cast<uint64_t>(static_cast<int64_t>(product >> 2));
}
constexpr uint64_t QuarterArea(uint32_t size) {
  return QuarterArea(q6isp::WindowWidth(size), q6isp::WindowHeight(size));
}

}  // namespace af
