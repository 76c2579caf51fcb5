// The terms of a sensor noise model that the service's tables are built from, in single
// precision: P and R from the model's c and b with the constants 64/63 and 1/63 rounded to
// floats, and the inverse of the gain a (0 for a = 0). A square root of a negative (c > b, or
// b > 8c) is NaN and its entries saturate to 0.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/service/NoiseModel/noise_model_curve.h"

namespace noise_model {

inline constexpr float kSixtyFourSixtyThirds = 1.0158731f;  // 64/63
inline constexpr float kOneSixtyThird = 0.015873017f;       // 1/63
inline constexpr float kTableScale = 4194304.0f;            // 2^22
inline constexpr float kFixed = 1.0f / 65536.0f;

struct Terms {
  float a;
  float p;
  float r;
  float inverseA;

  /// floor(a 2^22 sqrt(R^2 + gainTerm + levelTerm) + 0.5): the read-out term R^2, the gain's
  /// term (g^2 P^2) and the signal's (inv g L) as the caller rounded them.
  uint64_t Sigma(float gainTerm, float levelTerm) const {
    return base::SaturateCast<uint64_t>(
        std::floor(a * kTableScale * std::sqrt(r * r + gainTerm + levelTerm) + 0.5f));
  }
};

inline Terms TermsOf(const sSensorNoiseModel& model) {
  const float a = static_cast<float>(model.a) * kFixed;
  const float b = static_cast<float>(model.b) * kFixed;
  const float c = static_cast<float>(model.c) * kFixed;
  return {.a = a,
          .p = std::sqrt(c * c * kSixtyFourSixtyThirds - b * b * kOneSixtyThird),
          .r = std::sqrt(b * b * kSixtyFourSixtyThirds - c * c * kSixtyFourSixtyThirds),
          .inverseA = a > 0.0f ? 1.0f / a : 0.0f};
}

}  // namespace noise_model
