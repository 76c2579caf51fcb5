// Frame numbers and indices of 24 bits, as the capture line counts them: they wrap after 2^24
// frames (155 hours at 30 fps), so "older" is a distance back, not a comparison. The filters keep
// the newest number they accepted as a mark; a cleared mark has seen no frame and takes any, since
// the capture line does not restart its count when a channel starts.
#pragma once

#include <cstdint>

inline constexpr uint32_t kFrameNumberMask = 0xFFFFFF;

/// Whether frame `n` comes before `last`: the distance back from `last` to `n` is at least one
/// frame and below half the range.
constexpr bool IsOlderFrameNumber(uint32_t n, uint32_t last) {
  const uint32_t back = (last - n) & kFrameNumberMask;
  return back >= 1 && back < (1u << 23);
}

/// The newest frame number a filter has accepted.
class FrameNumberMark {
 public:
  /// Whether frame `n` comes before the mark; never once the mark is cleared.
  constexpr bool Older(uint32_t n) const {
    return set_ && IsOlderFrameNumber(n & kFrameNumberMask, value_ & kFrameNumberMask);
  }
  /// Moves the mark to `n`, keeping the bits above the 24 compared.
  constexpr void Raise(uint32_t n) {
    value_ = (value_ & ~kFrameNumberMask) | (n & kFrameNumberMask);
    set_ = true;
  }
  constexpr void Clear() {
    value_ = 0;
    set_ = false;
  }

 private:
  uint32_t value_ = 0;
  bool set_ = false;
};
