// The tilt that the focus-distance models take: the angle between the gravity vector and the
// camera's axis, in whole degrees (0 facing down, 180 facing up).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/arithmetic.h"

namespace afe_gravity {

/// The divisor that the angle is taken with; not π.
inline constexpr double kHalfTurn = 3.14159;

/// Degrees from z, the gravity's component along the axis (unit vector). A sample a little longer
/// than one has no angle: z is clamped to [-1, 1] first, so -1.02 gives 180, not 0.
inline int32_t AngleOf(float z) {
  const double clamped = std::clamp(static_cast<double>(z), -1.0, 1.0);
  return base::SaturateCast<int32_t>(static_cast<float>(std::acos(clamped) * 180 / kHalfTurn) +
                                     0.5f);
}

}  // namespace afe_gravity
