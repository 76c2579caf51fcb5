// A sensor noise model's short curves against the model's formula evaluated here in double
// precision, and against values worked out by hand where the read-out noise is absent.
#include "q6isp/service/NoiseModel/noise_model_curve.h"

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

namespace {

constexpr uint16_t kLevels[5] = {0, 256, 512, 768, 1023};
constexpr uint16_t kGains[4] = {256, 512, 1024, 2048};

constexpr uint32_t Fixed(double value) { return static_cast<uint32_t>(value * 65536); }

/// The model's noise at level x and gain (8.8), scaled by 2^shift, before rounding.
double Reference(const sSensorNoiseModel& model, uint16_t gain, int shift, double x) {
  const double a = model.a / 65536.0, b = model.b / 65536.0, c = model.c / 65536.0;
  const double q = b * b + c * c, s = b * b + c * c / 64;
  const double p2 = 1.0332 * q - 1.0481 * s, r2 = 2.064 * s - 1.0481 * q;
  const double g = gain / 256.0;
  const double read = g * g * p2 + r2;  // (g √(P² + (R/g)²))²
  const double shot = g * x / a;        // (g √(x / g / a))²
  return a * std::ldexp(1.0, shift) * std::sqrt(shot + read);
}

TEST(NoiseModelCurve, ShotNoiseAloneGrowsWithTheRootOfGainAndLevel) {
  // a = 1, no read-out noise: 256 √(g x), so 8,192 at ×4 and level 256 and at ×2 and level 512.
  const sSensorNoiseModel model{.m0 = 77, .a = Fixed(1), .c = 0, .b = 0};
  uint32_t out[5];
  computeNoiseModelCurve(&model, 1024, 8, kLevels, 5, out);
  EXPECT_EQ(out[0], 0u);
  EXPECT_EQ(out[1], 8192u);
  computeNoiseModelCurve(&model, 512, 8, kLevels, 5, out);
  EXPECT_EQ(out[2], 8192u);
  EXPECT_EQ(out[4], 11580u);  // 256 √2046 = 11,579.6 at ×2 and level 1,023.
  computeNoiseModelCurve(&model, 256, 0, kLevels, 5, out);
  EXPECT_EQ(out[1], 16u);
}

TEST(NoiseModelCurve, TheFilterCurvesFollowTheModelAtEachGain) {
  const sSensorNoiseModel models[] = {
      {.m0 = 0, .a = Fixed(0.75), .c = Fixed(1.5), .b = Fixed(3.0)},
      {.m0 = 0, .a = Fixed(2.5), .c = Fixed(0.25), .b = Fixed(0.5)},
  };
  for (const sSensorNoiseModel& model : models) {
    for (const uint16_t gain : kGains) {
      uint32_t out[5];
      computeNoiseModelCurve(&model, gain, 8, kLevels, 5, out);
      for (size_t i = 0; i < 5; ++i) {
        const double expected = std::floor(Reference(model, gain, 8, kLevels[i]) + 0.5);
        // Single precision keeps about seven digits.
        EXPECT_NEAR(out[i], expected, 1 + expected * 1e-6) << gain << " " << kLevels[i];
      }
    }
  }
}

TEST(NoiseModelCurve, AModelWithoutItsSignalTermOrAValidFitGivesZeros) {
  uint32_t out[5] = {1, 1, 1, 1, 1};
  // a = 0.
  const sSensorNoiseModel flat{.m0 = 0, .a = 0, .c = Fixed(1), .b = Fixed(2)};
  computeNoiseModelCurve(&flat, 512, 8, kLevels, 5, out);
  for (uint32_t value : out) EXPECT_EQ(value, 0u);
  // c above b leaves the read-out term without a real root.
  const sSensorNoiseModel unfit{.m0 = 0, .a = Fixed(1), .c = Fixed(2), .b = Fixed(1)};
  computeNoiseModelCurve(&unfit, 512, 8, kLevels, 5, out);
  for (uint32_t value : out) EXPECT_EQ(value, 0u);
}

}  // namespace
