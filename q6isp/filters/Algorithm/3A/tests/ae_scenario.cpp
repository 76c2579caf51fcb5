// The exposure engine through the exposure filter, frame by frame in lock step with the scene:
// a grey surface (K = 15,000), sensor S on channel 0 at 60 Hz, starting from 10 ms at unity gain.
#include <cmath>

#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"

namespace test3a {
namespace {

class ExposureConvergence : public ThreeAScenario {
 protected:
  void SetUp() override { Boot(); }

  /// One exposure frame of channel 0.
  FrameResult Next() { return Step(0, 1); }
};

// Runs once the image creates its filters (three_a_filters.cpp); until then nothing is posted.
TEST_F(ExposureConvergence, DISABLED_FirstStepConvergesOnTheScene) {
  const FrameResult first = Next();
  const q6isp::sAEMetaData r0 = first.Exposure().core;
  EXPECT_EQ(r0.curSceneBrightnessEstimate, 111u);
  EXPECT_EQ(r0.status, 94);
  EXPECT_EQ(r0.exposure, 700000u);
  EXPECT_EQ(r0.analogGain, 277);
  EXPECT_EQ(r0.digitalGain, 256);
  EXPECT_EQ(r0.currentEIT, 757421u);
  EXPECT_EQ(r0.lux, 1677);

  EXPECT_FALSE(Next().posted) << "frame 1 issues nothing";
  const FrameResult second = Next();
  EXPECT_EQ(second.Exposure().core.status, 92);
  EXPECT_EQ(second.Exposure().core.analogGain, 277);

  const FrameResult settled = Next();
  EXPECT_EQ(settled.HostAE<uint32_t>(16), 1u);
  EXPECT_EQ(settled.HostAE<uint32_t>(20), 60u << 16);
  EXPECT_EQ(settled.HostAE<uint32_t>(28), 201u);
  EXPECT_EQ(settled.HostAE<uint32_t>(32), 200u);
  EXPECT_EQ(settled.HostAE<uint32_t>(36), 1683u);
  EXPECT_EQ(settled.HostAE<uint32_t>(1696), 201u);
  EXPECT_EQ(settled.HostAE<uint8_t>(592), 16);
  EXPECT_EQ(settled.HostAE<uint8_t>(593), 16);
  for (int i = 0; i < 100; ++i) ASSERT_FALSE(Next().posted);
  // The scene's lux for the green mean that the applied EIT gives.
  const double truth = scene::Scene::Lux(42e6, 757421.0 / 15000.0, 757421.0);
  EXPECT_NEAR(Next().HostAE<uint32_t>(36), truth, truth * 0.01);
}

}  // namespace
}  // namespace test3a
