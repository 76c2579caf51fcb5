// The ISP time base as the pixel-engine tasks read it: whole microseconds and milliseconds of the
// 64-bit time code, without the overflow of multiplying the whole code first (which a 24 MHz code
// reaches after 8.9 days). The frequency is taken as 32 bits; 0 when it is 0.
#pragma once

#include <cstdint>

#include "q6isp/common/misc/SysUtil.h"

namespace PDAF::PixelEngine::task_clock {

/// `timeCode` in units of 1/`perSecond` s at `frequency` counts a second.
inline uint64_t Scaled(uint64_t timeCode, uint32_t frequency, uint64_t perSecond) {
  if (frequency == 0) return 0;
  return timeCode / frequency * perSecond + timeCode % frequency * perSecond / frequency;
}

inline uint64_t NowMicroseconds() {
  return Scaled(IspTimeCodeGet(), IspTimestampFrequency(), 1'000'000);
}
inline uint64_t NowMilliseconds() {
  return Scaled(IspTimeCodeGet(), IspTimestampFrequency(), 1000);
}

}  // namespace PDAF::PixelEngine::task_clock
