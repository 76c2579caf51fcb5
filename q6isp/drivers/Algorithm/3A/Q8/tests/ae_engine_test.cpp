// The exposure engine in a closed loop with a grey scene and a sensor of fixed latency, against
// the values worked out by hand for sensor S (42 MHz, 1,120-tick lines, 1,250 lines, 60 Hz).
#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/tests/ae_engine_fixture.h"

namespace {

using namespace ae_test;

TEST(AEConvergence, FirstStepThenHoldsOnTarget) {
  Loop loop;
  const Posted first = loop.Step();
  // The tile mean of 28 reads as about four times that on the engine's scale, against a target of
  // 200.
  EXPECT_EQ(first.brightness, 111u);
  EXPECT_EQ(first.status, 94);
  EXPECT_EQ(first.exposure, 700000u);  // two 60 Hz flicker periods
  EXPECT_EQ(first.analogGain, 277);
  EXPECT_EQ(first.digitalGain, 256);
  EXPECT_EQ(first.frameLength, 1250u);
  EXPECT_EQ(first.eit, 757421u);
  EXPECT_EQ(first.lux, 1677u);

  EXPECT_EQ(loop.Step().status, 0) << "frame 1 waits for the first update";
  // Frame 0's record is due at frame 3, so frame 2 still measures the starting exposure. The
  // engine posts the same exposure again, now without the integration bit.
  const Posted again = loop.Step();
  EXPECT_EQ(again.status, 92);
  EXPECT_EQ(again.exposure, 700000u);
  EXPECT_EQ(again.analogGain, 277);

  // Frame 3 is the first to see the update: 757,421 / 15,000 = 50.49, times four 201.98, read as
  // 201. One above the target is close enough to hold.
  const Posted settled = loop.Step();
  EXPECT_EQ(settled.brightness, 201u);
  EXPECT_EQ(settled.status, 0);
  const auto& host = loop.host();
  EXPECT_EQ(host.isStable, 1u);
  EXPECT_EQ(host.flickerFreq, 60u << 16);
  EXPECT_EQ(host.flickerChanged, 0u);
  EXPECT_EQ(host.curSceneBrightnessEstimate, 201u);
  EXPECT_EQ(host.targetSceneBrightness, 200u);
  EXPECT_EQ(host.lux, 1683u);
  EXPECT_EQ(host.prevSceneBrightness, 111u) << "frame 2 still measured the first exposure";
  EXPECT_EQ(host.roundedMeanBrightness, 201u);
  EXPECT_EQ(host.numTilesX, 16);
  EXPECT_EQ(host.numTilesY, 16);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(loop.Step().status, 0) << "frame " << loop.frame() - 1;
  EXPECT_EQ(loop.host().prevSceneBrightness, 201u);
  // The scene's lux for a brightness of 4G at the applied EIT: 0.15104 x clock x 4G / E.
  const double scene = 0.15104 * 42e6 * 4 * (757421.0 / 15000.0) / 757421.0;
  // The EIT cancels out, leaving 25,374,720 / 15,000, about 1,692 lux, which depends on K alone.
  EXPECT_NEAR(loop.engine().GetLuxMean(), scene, scene * 0.01);
}

TEST(AEConvergence, DarkerSceneStepsThroughTheLatency) {
  Loop loop;
  // Ten frames are enough to settle at an EIT of 757,421, the starting point for the steps below.
  for (int i = 0; i < 10; ++i) loop.Step();
  loop.SetSceneK(50000.0);
  const Posted n0 = loop.Step();
  // 757,421 / 50,000 = 15.1, times four about 60. The missing factor of 200 / 60 = 3.33 is spread
  // over three steps of roughly 1.49.
  EXPECT_EQ(n0.brightness, 60u);
  EXPECT_EQ(n0.status, 94);
  EXPECT_EQ(n0.exposure, 1050000u);
  EXPECT_EQ(n0.analogGain, 276);
  const Posted n1 = loop.Step();
  EXPECT_EQ(n1.status, 94);
  // Four flicker periods fill the 1,250-line frame, so the last step raises gain alone and its
  // status is 92.
  EXPECT_EQ(n1.exposure, 1400000u);
  EXPECT_EQ(n1.analogGain, 309);
  EXPECT_EQ(loop.Step().status, 0);
  const Posted n3 = loop.Step();
  EXPECT_EQ(n3.status, 92);
  EXPECT_EQ(n3.exposure, 1400000u);
  EXPECT_EQ(n3.analogGain, 459);
  const Posted n4 = loop.Step();
  EXPECT_EQ(n4.status, 92);
  EXPECT_EQ(n4.analogGain, 459);
  // The third step, posted at frame 13, is in force at frame 15: 1,400,000 x 459 / 256 =
  // 2,510,156, and over 50,000 that is 50.2, times four 200.
  const Posted n5 = loop.Step();
  EXPECT_EQ(n5.brightness, 200u);
  EXPECT_EQ(n5.status, 0);
  EXPECT_EQ(loop.engine().GetLuxMean(), 505u);
}

TEST(AEConvergence, ExposureBiasForcesTheUpdateAndRaisesTheTarget) {
  Loop loop;
  for (int i = 0; i < 10; ++i) loop.Step();
  // A bias of 512 doubles the target from 200 to 400. The three steps multiply the EIT by about
  // 1.26, close to the cube root of two.
  loop.engine().SetExposureBias(512, 9, false);
  const Posted n0 = loop.Step();
  EXPECT_EQ(n0.status, 94);
  EXPECT_EQ(n0.exposure, 700000u);
  EXPECT_EQ(n0.analogGain, 348);
  const Posted n1 = loop.Step();
  EXPECT_EQ(n1.status, 94);
  EXPECT_EQ(n1.exposure, 1050000u);
  EXPECT_EQ(n1.analogGain, 292);
  const Posted n2 = loop.Step();
  EXPECT_EQ(n2.status, 94);
  EXPECT_EQ(n2.exposure, 1400000u);
  EXPECT_EQ(n2.analogGain, 275);
  EXPECT_EQ(loop.Step().status, 0);
  const Posted n4 = loop.Step();
  EXPECT_EQ(n4.status, 92);
  EXPECT_EQ(n4.analogGain, 275);
  const Posted n5 = loop.Step();
  EXPECT_EQ(n5.brightness, 401u);
  EXPECT_EQ(n5.status, 0);
  EXPECT_EQ(loop.host().targetSceneBrightness, 400u);
  EXPECT_EQ(loop.host().hostExposureBias, 512);
  EXPECT_EQ(loop.host().lux, 1691u);
  EXPECT_EQ(loop.engine().GetExposureBias(), 512);
}

TEST(AEConvergence, MainsFrequencyChangeRequantisesTheExposure) {
  Loop loop;
  for (int i = 0; i < 12; ++i) loop.Step();
  // Two 60 Hz periods, 700,000 ticks, are no multiple of the 50 Hz period of 420,000. One period
  // is kept and the gain rises from 277 to 458, leaving the EIT nearly unchanged.
  const Posted changed = loop.Step(50u << 16);
  EXPECT_EQ(changed.status, 94);
  EXPECT_EQ(changed.exposure, 420000u);  // one 50 Hz period
  EXPECT_EQ(changed.analogGain, 458);
  EXPECT_EQ(loop.host().flickerFreq, 3276800u);
  EXPECT_EQ(loop.host().flickerChanged, 1u);
  EXPECT_EQ(loop.host().isStable, 0u);
  Posted later{};
  // The change was posted at frame 12, so the third of these Steps, frame 15, is the first
  // measured with it.
  for (int i = 0; i < 3; ++i) later = loop.Step(50u << 16);
  EXPECT_EQ(later.brightness, 200u);
  EXPECT_EQ(later.status, 0);
}

}  // namespace
