// Arithmetic of the focus engine that both ports must agree on: a quotient that is 0 for a zero
// divisor, and the conversions of floating-point values to lens positions.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>

#include "base/arithmetic.h"

namespace af {

/// 0 when the divisor is 0, as the integer division of both ports gives.
template <std::floating_point T>
constexpr T QuotientOrZero(T dividend, T divisor) {
  return divisor == 0 ? T{0} : dividend / divisor;
}

/// Rounded half away from zero, then clamped to the range of `To` (NaN gives 0).
template <std::integral To, std::floating_point From>
To RoundHalfAway(From value) {
  return base::SaturateCast<To>(std::round(value));
}

/// Clamped to a logical lens position.
constexpr uint16_t ClampLens(int32_t position) {
  return static_cast<uint16_t>(position < 0 ? 0 : position > 255 ? 255 : position);
}

}  // namespace af
