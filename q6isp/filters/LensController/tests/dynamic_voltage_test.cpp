// The actuators' supply-voltage model on the boards' rows, against the figures worked out by hand
// from the model's steps in single precision.
#include <gtest/gtest.h>

#include "q6isp/filters/LensController/dynamic_voltage_model.h"

namespace {

sDynamicVoltageState Board(bool q8, uint32_t platform, float margin = 0) {
  sDynamicVoltageState dv{};
  dv.dvMargin = margin;
  EXPECT_TRUE(DynamicVoltageLoad(dv, q8, platform));
  return dv;
}

TEST(DynamicVoltageModel, Board174WithOneModuleLoaded) {
  const sDynamicVoltageState dv = Board(true, 174);
  EXPECT_FLOAT_EQ(dv.dvMargin, 0.2F) << "the default margin";
  EXPECT_EQ(dv.dvEnabled, 1);
  const sDynamicVoltageCurrent idle{};
  struct Case {
    sDynamicVoltageCurrent a;
    float margin;
    float millivolts;
  };
  // Against the first case, the second adds 200 counts, about 0.0293 A, and 16.244 mV: some 0.554
  // ohm, far below the 14 ohm term, so the second current adds only path resistance. The third
  // raises the margin by 0.100781 V, and the result by the same 100.781 mV.
  const Case cases[] = {
      {{{800, 0, 0}}, 0.2F, 2238.744F},
      {{{800, -200, 0}}, 0.2F, 2254.988F},  // Magnitudes: the sign of a current does not matter.
      {{{800, 0, 0}}, 77.0F / 256.0F, 2339.525F},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(DynamicVoltageVolts(dv, c.a, idle, 30.0F, c.margin) * 1000.0F, c.millivolts,
                0.001F);
  }
}

TEST(DynamicVoltageModel, BoundedToTheBoardsLimits) {
  const sDynamicVoltageState dv = Board(true, 174);
  const sDynamicVoltageCurrent idle{};
  // 0.1 + 0.2 + margin = 0.5 V is raised to the lower limit.
  EXPECT_FLOAT_EQ(DynamicVoltageVolts(dv, idle, idle, 25.0F, dv.dvMargin), 1.8F);
  // A full-scale count is about 4.8 A, which over more than 14 ohm gives tens of volts, so the
  // upper limit must take hold.
  const sDynamicVoltageCurrent heavy{{32767, 32767, 32767}};
  EXPECT_FLOAT_EQ(DynamicVoltageVolts(dv, heavy, heavy, 25.0F, dv.dvMargin), 3.0F);
}

TEST(DynamicVoltageModel, TemperatureScalesTheResistances) {
  const sDynamicVoltageState dv = Board(true, 174);
  const sDynamicVoltageCurrent idle{};
  const sDynamicVoltageCurrent a{{700, 0, 0}};
  // At 25 degrees T = 1: the path terms alone.
  const float at25 = DynamicVoltageVolts(dv, a, idle, 25.0F, 0.2F);
  // 700 counts are about 0.10254 A. The resistances add up to 14.5435 ohm, giving 1.4913 V, and
  // the three constants add 0.5 V: 1.9913 V lies between the limits of 1.8 and 3.0, so the sum
  // itself is tested and not a bound.
  const float i = 700 * 0.00014648438F;
  const float expected = i * 0.11F + i * (0.002F + 0.113F + 0.117F + 0.0653F + 0.1362F) +
                         i * 14.0F + 0.1F + 0.2F + 0.2F;
  EXPECT_NEAR(at25, expected, 1e-5F);
  EXPECT_GT(DynamicVoltageVolts(dv, a, idle, 60.0F, 0.2F), at25);
}

TEST(DynamicVoltageModel, SecondModuleTakesItsOwnPath) {
  // Boards 172 and 173 carry both modules; the worse one decides.
  const sDynamicVoltageState dv = Board(true, 172);
  const sDynamicVoltageCurrent idle{};
  const sDynamicVoltageCurrent load{{700, 0, 0}};
  // The same load is put on one module and then on the other, so only the paths can make the
  // results differ.
  const float first = DynamicVoltageVolts(dv, load, idle, 25.0F, 0.2F);
  const float second = DynamicVoltageVolts(dv, idle, load, 25.0F, 0.2F);
  // Both must clear the lower limit; two results raised to 1.8 would be equal and hide the
  // difference.
  EXPECT_GT(first, 1.8F);
  EXPECT_GT(second, 1.8F);
  EXPECT_NE(first, second) << "each module's series path is its own";
}

TEST(DynamicVoltageModel, UnsupportedPlatformsAreSwitchedOff) {
  // Platform 174 loads with `q8` set and fails here without it: the row is chosen by both values
  // together.
  for (const auto& [q8, platform] : {std::pair{false, 163u}, {true, 160u}, {false, 174u}}) {
    sDynamicVoltageState dv{};
    EXPECT_FALSE(DynamicVoltageLoad(dv, q8, platform)) << platform;
    EXPECT_EQ(dv.dvEnabled, 0);
    EXPECT_FLOAT_EQ(dv.dvPath[3], 1.8F) << "the limits load in every case";
    EXPECT_FLOAT_EQ(dv.dvMargin, 0.2F);
  }
  // The counterpart without `q8`: a platform that does have a row there loads, along with its own
  // coil figures.
  sDynamicVoltageState q6{};
  EXPECT_TRUE(DynamicVoltageLoad(q6, false, 164));
  EXPECT_FLOAT_EQ(q6.dvCoil[7], 13.131F);
}

}  // namespace
