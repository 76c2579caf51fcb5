// The SPAD bias loop against its breakpoint table and DAC arithmetic, written out here.
#include <bit>

#include <gtest/gtest.h>

#include "q6isp/filters/IC/tof/CTofVbdCtrlLoop.h"
#include "q6isp/filters/IC/tof/tests/tof_doubles.h"
#include "q6isp/wire/tof.h"

namespace {

TEST(TofBiasTemperature, BreakpointsAndInterpolation) {
  // Breakpoints lie 12 codes and 5 °C apart from code 0 at -15 °C. Code 18 is halfway between -10
  // and -5, giving -7.5; code 250 lies 5 codes below the last breakpoint, giving about 87.92 °C.
  const std::pair<uint8_t, float> cases[] = {{0, -15.0F},  {12, -10.0F},
                                             {18, -7.5F},  {24, -5.0F},
                                             {255, 90.0F}, {250, 90.0F - 5.0F * 5 / 12}};
  for (const auto& [code, degrees] : cases) {
    EXPECT_FLOAT_EQ(CTofVbdCtrlLoop::TemperatureOfCode(code), degrees) << int(code);
  }
}

sTofCalData Calibration() {
  sTofCalData cal{};
  cal.VSET = 0x200;
  // The DAC code sits above the low four bits, hence the shift; the tests below expect 1598 back.
  cal.DIE = 1598 << 4;
  // High curve 20 + 0.1 t; low curve 19 + 0.05 t + 0.001 t^2; threshold 30 °C.
  cal.words[0] = std::bit_cast<uint32_t>(20.0F);
  cal.words[1] = std::bit_cast<uint32_t>(0.1F);
  cal.words[2] = std::bit_cast<uint32_t>(0.0F);
  cal.p0 = 19.0F;
  cal.p1 = 0.05F;
  cal.p2 = 0.001F;
  cal.calibrationByte = 30;
  return cal;
}

struct BiasLoopTest : ::testing::Test {
  tof_test::HostDouble supply;
  CTofVbdCtrlLoop loop;
  // Needs at least one recorded output, since back() on an empty vector is undefined.
  float LastMillivolts() const { return supply.outputs.back().second; }
};

TEST_F(BiasLoopTest, InertUntilInitialised) {
  EXPECT_EQ(loop.ProcessNewFrameTemp(0, 0, 100, 0), 1U);
  EXPECT_TRUE(supply.outputs.empty());
}

TEST_F(BiasLoopTest, CalibratedBiasIsProgrammedAtInitialisation) {
  loop.Initialise(Calibration(), &supply);
  const float dac = 1598.0F / 4095.0F * 7.5F;
  // 1598 / 4095 * 7.5 is about 2.927 V, so the bias starts at about -20.0007 V.
  EXPECT_FLOAT_EQ(loop.VSPAD(), -17.0F - dac - 0.074F);
  ASSERT_EQ(supply.outputs.size(), 1U);
  EXPECT_EQ(supply.outputs[0].first, 5U);
  // The supply is driven in millivolts, while the loop reports volts.
  EXPECT_FLOAT_EQ(LastMillivolts(), loop.VSPAD() * 1000.0F);
  EXPECT_FLOAT_EQ(loop.VSet(), 0x200 * 0.00273F - 1.4F);
}

TEST_F(BiasLoopTest, MeanOverThirtyFramesPicksTheCurve) {
  loop.Initialise(Calibration(), &supply);
  // Code 122 is 35 °C (breakpoint 10), above the threshold: the high curve.
  EXPECT_EQ(loop.ProcessNewFrameTemp(7, 0, 122, 0), 0U);
  EXPECT_FLOAT_EQ(loop.MeanTemperature(), 35.0F);
  // 20 + 3.5 gives -23.5 V.
  EXPECT_FLOAT_EQ(loop.VSPAD(), -(20.0F + 0.1F * 35.0F));
  // 30 frames at 25 °C (code 98) push the first out.
  for (int i = 0; i < 30; ++i) (void)loop.ProcessNewFrameTemp(7, 0, 98, 0);
  // Were the 35 °C sample still in the window, the mean would be about 25.3 °C.
  EXPECT_FLOAT_EQ(loop.MeanTemperature(), 25.0F);
  const float t = 25.0F;
  EXPECT_FLOAT_EQ(loop.VSPAD(), -(19.0F + 0.05F * t + 0.001F * t * t));
}

TEST_F(BiasLoopTest, AMeanEqualToTheThresholdTakesTheLowCurve) {
  loop.Initialise(Calibration(), &supply);
  // 25 °C and 35 °C average to the threshold, 30 °C.
  (void)loop.ProcessNewFrameTemp(0, 0, 98, 0);
  (void)loop.ProcessNewFrameTemp(0, 0, 122, 0);
  ASSERT_FLOAT_EQ(loop.MeanTemperature(), 30.0F);
  // The low curve gives -21.4 V here and the high one would give -23 V, so the result shows which
  // side equality falls on.
  EXPECT_FLOAT_EQ(loop.VSPAD(), -(19.0F + 0.05F * 30.0F + 0.001F * 900.0F));
}

TEST_F(BiasLoopTest, DebugFlagOnlyLogs) {
  loop.Initialise(Calibration(), &supply);
  const size_t calls = supply.outputs.size();
  EXPECT_EQ(loop.ProcessNewFrameTemp(0, 0, 122, 1), 0U);
  EXPECT_EQ(supply.outputs.size(), calls);
  // The sample is kept out of the mean as well, so a debug call leaves the regulation untouched.
  EXPECT_EQ(loop.MeanTemperature(), 0.0F);
}

TEST_F(BiasLoopTest, HandSetBiasTakesTheNearestDacStep) {
  loop.Initialise(Calibration(), &supply);
  (void)loop.SetVSPAD(-20.0F);
  EXPECT_FLOAT_EQ(loop.DacVolts(), 1598.0F / 4095.0F * 2.5F * 3.0F);
  // -20 V needs 2.926 V from the DAC, which is code 1597.6. The nearest step is 1598, and the
  // reported bias is that of the step, not the one asked for.
  EXPECT_NEAR(loop.VSPAD(), -20.0007F, 0.0001F);
  (void)loop.SetVSPAD(-10.0F);  // Above the DAC's range: code 0.
  EXPECT_FLOAT_EQ(loop.VSPAD(), -17.074F);
  EXPECT_FLOAT_EQ(LastMillivolts(), -17074.0F);
}

}  // namespace
