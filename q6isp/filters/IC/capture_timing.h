// The classic capture filter's frame timing arithmetic: the frame-done watchdog's period, the
// frame rate of a frame length, the second readout's offset and exposure. A rate or clock of 0
// (a sensor double that answers 0) gives 0, never a division by zero.
#pragma once

#include <cstdint>

#include "base/arithmetic.h"

namespace q6isp::capture {

/// The watchdog's period in milliseconds: `frames` frames at `rate` (8.8 frames a second).
constexpr uint32_t WatchdogMilliseconds(uint32_t frames, uint32_t rate) {
  return frames * base::DivideOrZero(uint32_t{256000}, rate);
}

/// The 8.8 frame rate of frames of `lines` lines of `lineLength` clocks at `clock` Hz.
constexpr uint32_t FrameRateOf(uint32_t clock, uint64_t lines, uint32_t lineLength) {
  return static_cast<uint32_t>(base::DivideOrZero(uint64_t{clock} << 8, lines * lineLength));
}

/// Lines into a frame at which the second readout is taken: 7.8 ms above 58 frames a second,
/// else 16.086 ms.
inline uint32_t SifrOffsetLines(uint32_t rate, uint32_t clock, uint32_t lineLength) {
  const double seconds = (rate >> 8) > 58 ? 0.0078 : 0.016086;
  return base::SaturateCast<uint32_t>(
      base::DivideOrZero(seconds * clock, static_cast<double>(lineLength)));
}

/// Microseconds of `clocks` sensor clocks at `clock` Hz.
constexpr uint32_t ClocksToMicroseconds(uint64_t clocks, uint32_t clock) {
  return static_cast<uint32_t>(base::DivideOrZero(clocks * 1'000'000, uint64_t{clock}));
}

}  // namespace q6isp::capture
