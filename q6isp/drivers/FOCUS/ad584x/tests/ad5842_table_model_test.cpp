#include "q6isp/drivers/FOCUS/ad584x/ad5842_table_model.h"

#include <array>
#include <cmath>

#include <gtest/gtest.h>

namespace ad584x {
namespace {

/// P(x) of a channel evaluated directly, with its coefficients' fixed scales.
double Polynomial(const sAD5842TableChannel& k, double x) {
  return k.c[3] * std::pow(2.0, -32) * x * x * x + k.c[2] * std::pow(2.0, -24) * x * x +
         k.c[1] * std::pow(2.0, -14) * x + k.c[0] / 64.0;
}

/// 10 µm + 0.05 µm a count, a gentle square and cube; E steeper than W.
std::array<sAD5842TableChannel, 2> Channels() {
  sAD5842TableChannel w{};
  w.c[0] = 640;  // 10 µm
  w.c[1] = 819;  // 0.04999 µm a count
  w.c[2] = 200;  // 1.2e-5 µm a count²
  w.c[3] = -10;  // -2.3e-9 µm a count³
  sAD5842TableChannel e = w;
  e.c[1] = 983;  // 0.06 µm a count
  return {w, e};
}

TEST(Ad5842TableModel, LookupInterpolatesInsideAndExtrapolatesBeyondBothEnds) {
  const std::array<TablePoint, 3> table{{{0, 0}, {10, 20}, {20, 60}}};
  for (const auto& [v, expected] : {std::pair{5.0f, 10.0f}, std::pair{15.0f, 40.0f},
                                    std::pair{-5.0f, -10.0f}, std::pair{30.0f, 100.0f}}) {
    EXPECT_FLOAT_EQ(TableLookup(table, v), expected) << v;
  }
}

TEST(Ad5842TableModel, PositionFollowsEachChannelsPolynomialAcrossTheReadingRange) {
  CAd5842TableModel model;
  const auto channels = Channels();
  model.Build(channels[0], channels[1]);
  for (size_t c = 0; c < 2; ++c) {
    const sAD5842TableChannel& k = channels[c];
    for (const float x : {-2048.0f, -1000.0f, 3.0f, 777.0f, 2052.0f}) {
      // Linear interpolation over 10 counts: within |P''| 10² / 8 of the polynomial.
      EXPECT_NEAR(model.Position(c, x, 0), Polynomial(k, x), 1e-3)
          << "channel " << c << ", x " << x;
    }
    // Beyond the table the last segment goes on.
    const double slope = (Polynomial(k, 2052) - Polynomial(k, 2042)) / 10;
    EXPECT_NEAR(model.Position(c, 2100.0f, 0), Polynomial(k, 2052) + 48 * slope, 1e-3);
  }
}

TEST(Ad5842TableModel, CorrectionTakesOffsetCoilsFixedTermAndTemperatureDrift) {
  sAD5842TableChannel w{};
  w.offsetConstant = -512;  // tau = 2
  w.fixedTerm = 4;
  w.referenceTemp = 25 * 256;
  w.linear = 256;      // 1 count a °C
  w.quadratic = 4096;  // 1 count a °C²
  CAd5842TableModel model;
  model.Build(w, w);
  model.SetChannelOffset(0, 20.0f);
  // 500 - 20 - 5 - 4 x 2 - 1 x 10 - 10² = 357 at 35 °C.
  EXPECT_FLOAT_EQ(model.Corrected(0, 500.0f, 5.0f, 35 * 256), 357.0f);
  EXPECT_FLOAT_EQ(model.Corrected(1, 500.0f, 5.0f, 25 * 256), 487.0f) << "its own offset, 0";
}

TEST(Ad5842TableModel, GainCorrectionMovesTheReadingByTheGainOfItsFirstPosition) {
  // P(x) = x / 16 µm; G(y) = y; x2 = x - G(P(x)) (tau x gain + dT x temperature gain 2^-20).
  sAD5842TableChannel k{};
  k.c[1] = 1024;
  k.g[0] = 1024;
  k.offsetConstant = -256;  // tau = 1
  k.gain = 2;
  k.referenceTemp = 25 * 256;
  k.temperatureGain = 1 << 14;  // 1/64 a °C
  CAd5842TableModel model;
  model.Build(k, k);
  const float x = 320.0f, y = x / 16;
  for (const int32_t celsius : {25, 45}) {
    const float x2 = x - y * 1 * 2 - y * static_cast<float>(celsius - 25) / 64;
    EXPECT_NEAR(model.Position(0, x, celsius * 256), x2 / 16, 1e-4) << celsius << " °C";
  }
}

}  // namespace
}  // namespace ad584x
