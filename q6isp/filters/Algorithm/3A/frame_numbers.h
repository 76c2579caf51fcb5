// Frame numbers and indices of 24 bits, as the capture line counts them: they wrap after 2^24
// frames (155 hours at 30 fps), so "older" is a distance back, not a comparison.
#pragma once

#include <cstdint>

inline constexpr uint32_t kFrameNumberMask = 0xFFFFFF;

/// Whether frame `n` comes before `last`: the distance back from `last` to `n` is at least one
/// frame and below half the range.
constexpr bool IsOlderFrameNumber(uint32_t n, uint32_t last) {
  const uint32_t back = (last - n) & kFrameNumberMask;
  return back >= 1 && back < (1u << 23);
}
