// Small arithmetic of the white-balance engine, the same on both ports: float-to-integer
// conversions saturate (NaN gives the lower bound) and divisions by zero give 0.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/arithmetic.h"

namespace q6isp::awb {

/// A gain as Q12, rounded and held to 2048..65535.
inline uint32_t GainQ12(float gain) {
  const auto q = base::SaturateCast<uint32_t>(std::round(gain * 4096.0f));
  return std::clamp<uint32_t>(q, 2048, 65535);
}

/// A gain as Q12, rounded and held to lo..65535.
inline uint32_t GainQ12(float gain, uint32_t lo) {
  const auto q = base::SaturateCast<uint32_t>(std::round(gain * 4096.0f));
  return std::clamp<uint32_t>(q, lo, 65535);
}

/// Rounded half away from zero, saturating.
inline int32_t RoundToInt(float v) { return base::SaturateCast<int32_t>(std::round(v)); }

/// a / b, or 0 when b is 0.
inline float DivideOrZero(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

}  // namespace q6isp::awb
