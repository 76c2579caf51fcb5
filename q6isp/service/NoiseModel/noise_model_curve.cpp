// Single precision throughout, as the service's own tables; the constants are the model's fit of
// the read-out noise against the shot noise.
#include "q6isp/service/NoiseModel/noise_model_curve.h"

#include <cmath>

#include "base/arithmetic.h"

// Adds a gain-dependent read-out part and a shot part as squares for each level; out must hold
// count entries, and a count of 0 writes nothing.
void computeNoiseModelCurve(const sSensorNoiseModel* model, uint16_t gain, uint8_t shift,
                            const uint16_t* levels, uint8_t count, uint32_t* out) {
  constexpr float kFixed = 1.0f / 65536.0f;
  const float a = static_cast<float>(model->a) * kFixed;
  const float b = static_cast<float>(model->b) * kFixed;
  const float c = static_cast<float>(model->c) * kFixed;
  const float g = static_cast<float>(gain) / 256.0f;
  // Both a and g are divisors below; at level 0 a zero would give 0/0.
  if (a <= 0.0f || g <= 0.0f) {
    for (uint8_t i = 0; i < count; ++i) out[i] = 0;
    return;
  }
  const float q = b * b + c * c;
  const float s = b * b + c * c / 64.0f;
  // In terms of b and c the radicands are about 1.017 c² - 0.015 b² here and 1.016 (b² - c²) for
  // r, so c clearly above b, or b above roughly 8.3 c, makes a root NaN.
  const float p = std::sqrt(1.0332f * q - 1.0481f * s);
  const float r = std::sqrt(2.064f * s - 1.0481f * q);
  const float rg = r / g;
  // u² is g²p² + r²: the r part is divided by g and multiplied back, so it does not grow with
  // gain.
  const float u = g * std::sqrt(p * p + rg * rg);
  const float scale = a * std::ldexp(1.0f, shift);
  for (uint8_t i = 0; i < count; ++i) {
    // shot² is g * level / a; with a = 1, gain 1024 and level 256, shot is 4 * sqrt(64) = 32,
    // which shift 8 turns into 8192.
    const float shot = g * std::sqrt(static_cast<float>(levels[i]) / g / a);
    out[i] =
        base::SaturateCast<uint32_t>(std::floor(scale * std::sqrt(shot * shot + u * u) + 0.5f));
  }
}
