// CISP_CMD_CH_AE_MS_RATIO_SET's choice between the host's main-slave exposure ratio and the
// module's own: the module's (inverted when below 1) wins when the two lie within 15 % of each
// other. Ratios are plain factors; 0 means the module names none.
#pragma once

#include "base/arithmetic.h"

namespace q6isp::controller {

inline constexpr float kRatioWindowLow = 0.85f;
inline constexpr float kRatioWindowHigh = 1.15f;

constexpr float AppliedExposureRatio(float requested, float module) {
  if (module > 0.0f && module < 1.0f) module = 1.0f / module;
  if (module == 0.0f) return requested;
  const float quotient = base::DivideOrZero(module, requested);
  return quotient > kRatioWindowLow && quotient < kRatioWindowHigh ? module : requested;
}

}  // namespace q6isp::controller
