// The exposure engine through the exposure filter, frame by frame in lock step with the scene:
// a grey surface (K = 15,000), sensor S on channel 0 at 60 Hz, starting from 10 ms at unity gain.
#include <cmath>

#include "q6isp/filters/Algorithm/3A/ae_commands.h"
#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"

namespace test3a {
namespace {

class ExposureConvergence : public ThreeAScenario {
 protected:
  void SetUp() override { Boot(); }

  /// One exposure frame of channel 0.
  FrameResult Next() { return Step(0, 1); }

  /// Frames until the first step has settled on the grey scene.
  void Converge() {
    for (int i = 0; i < 10; ++i) Next();
  }

  /// One getter of channel 0's engine: its output words.
  std::vector<uint32_t> Get(uint32_t code, std::initializer_list<uint32_t> arguments = {}) {
    const auto answer = Setter(Filter::kAE, code, 0, arguments);
    EXPECT_EQ(answer->answer.result, 0u) << "code " << code;
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < answer->answer.count; ++i) words.push_back(answer->answer.outputs[i]);
    return words;
  }

  static void ExpectRecord(const FrameResult& frame, uint16_t status, uint32_t exposure,
                           uint16_t analogGain) {
    const q6isp::sAEMetaData r = frame.Exposure().core;
    EXPECT_EQ(r.status, status);
    EXPECT_EQ(r.exposure, exposure);
    EXPECT_EQ(r.analogGain, analogGain);
  }
};

TEST_F(ExposureConvergence, FirstStepConvergesOnTheScene) {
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
  // The previous frame's estimate: frame 2 still measured the first exposure, frame 3 the new.
  EXPECT_EQ(settled.HostAE<uint32_t>(1676), 111u);
  const FrameResult fourth = Next();
  EXPECT_FALSE(fourth.posted);
  EXPECT_EQ(fourth.HostAE<uint32_t>(1676), 201u);
  for (int i = 0; i < 99; ++i) ASSERT_FALSE(Next().posted);
  // The scene's lux for the green mean that the applied EIT gives.
  const double truth = scene::Scene::Lux(42e6, 757421.0 / 15000.0, 757421.0);
  EXPECT_NEAR(Next().HostAE<uint32_t>(36), truth, truth * 0.01);
}

TEST_F(ExposureConvergence, DarkerSceneStepsThroughTheLatency) {
  Converge();
  scene_.DivisorSet(50000.0);
  const FrameResult n0 = Next();
  EXPECT_EQ(n0.Exposure().core.curSceneBrightnessEstimate, 60u);
  ExpectRecord(n0, 94, 1050000, 276);
  ExpectRecord(Next(), 94, 1400000, 309);
  EXPECT_FALSE(Next().posted);
  ExpectRecord(Next(), 92, 1400000, 459);
  ExpectRecord(Next(), 92, 1400000, 459);
  const FrameResult n5 = Next();
  EXPECT_EQ(n5.HostAE<uint32_t>(28), 200u);
  EXPECT_FALSE(n5.posted);
  EXPECT_EQ(n5.HostAE<uint32_t>(36), 505u);
}

TEST_F(ExposureConvergence, ExposureBiasRaisesTheTarget) {
  Converge();
  EXPECT_EQ(Setter(Filter::kAE, kAEExposureBiasSet, 0, {512, 9})->answer.result, 0u);
  ExpectRecord(Next(), 94, 700000, 348);
  ExpectRecord(Next(), 94, 1050000, 292);
  ExpectRecord(Next(), 94, 1400000, 275);
  EXPECT_FALSE(Next().posted);
  ExpectRecord(Next(), 92, 1400000, 275);
  const FrameResult n5 = Next();
  EXPECT_FALSE(n5.posted);
  EXPECT_EQ(n5.HostAE<uint32_t>(28), 401u);
  EXPECT_EQ(n5.HostAE<uint32_t>(32), 400u);
  EXPECT_EQ(n5.HostAE<uint16_t>(588), 512);
  EXPECT_EQ(n5.HostAE<uint32_t>(36), 1691u);
  EXPECT_EQ(Get(kAEExposureBiasGet).at(0), 512u);
}

TEST_F(ExposureConvergence, GettersAnswerSensorS) {
  EXPECT_EQ(Get(kAEMaxIntegrationTimeGet).at(0), 33360u);
  EXPECT_EQ(Get(kAEGainCapGet).at(0), 4096u);
  const std::vector<uint32_t> control = Get(kAEControlParamGet);
  const std::vector<uint32_t> expected = {255,  8,    0,         33, 1120, 1250, 1250,
                                          4096, 4096, 60u << 16, 0,  472,  5,    60u << 16};
  EXPECT_EQ(control, expected) << "the fourteenth word is the frequency in use";
  const std::vector<uint32_t> table = Get(kAEExpGainTableGet, {4});
  ASSERT_GE(table.size(), 11u);
  EXPECT_EQ(table[0], 2u) << "entries";
  EXPECT_EQ(table[1], 0u) << "source";
  EXPECT_EQ(table[3], 33333333u);
  EXPECT_EQ(table[5], 0x800u);
  EXPECT_EQ(table[7], 66666666u);
  EXPECT_EQ(table[9], 0x6000u);
}

TEST_F(ExposureConvergence, FiftyHertzMainsMovesTheExposureToItsPeriod) {
  scene_.FlickerSet({.frequencyHz = 100.0, .depth = 0.2});
  std::optional<FrameResult> toggled;
  for (int frame = 0; frame < 40 && !toggled; ++frame) {
    FrameResult result = Next();
    if (result.HostAE<uint32_t>(24) == 1) {
      toggled = std::move(result);
      EXPECT_EQ(frame, 12) << "the detector's confidence crosses on frame 12";
    }
  }
  ASSERT_TRUE(toggled) << "the detector never answered 50 Hz";
  EXPECT_EQ(toggled->HostAE<uint32_t>(20), 3276800u);
  EXPECT_EQ(toggled->HostAE<uint32_t>(16), 0u);
  ExpectRecord(*toggled, 94, 420000, 458);
  FrameResult later = Next();
  for (int i = 0; i < 3; ++i) later = Next();
  EXPECT_FALSE(later.posted);
  EXPECT_EQ(later.HostAE<uint32_t>(28), 200u);
}

TEST_F(ExposureConvergence, SixtyHertzMainsKeepsTheExposure) {
  scene_.FlickerSet({.frequencyHz = 120.0, .depth = 0.2});
  Converge();
  for (int i = 0; i < 300; ++i) {
    const FrameResult result = Next();
    ASSERT_EQ(result.HostAE<uint32_t>(20), 60u << 16) << "frame " << i;
    ASSERT_FALSE(result.posted) << "frame " << i;
  }
}

}  // namespace
}  // namespace test3a
