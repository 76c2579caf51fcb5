// The exposure engine through the exposure filter, frame by frame in lock step with the scene:
// a grey surface (K = 15,000), sensor S on channel 0 at 60 Hz, starting from 10 ms at unity gain.
#include <cmath>
#include <vector>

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
    EXPECT_EQ(r.digitalGain, 256);
  }
  /// Every tile of the frame metered `brightness`.
  static void ExpectTiles(const FrameResult& frame, uint32_t brightness) {
    const q6isp::sAEMetaData r = frame.Exposure().core;
    for (const auto& row : r.tileBrightness) {
      for (uint32_t tile : row) ASSERT_EQ(tile, brightness);
    }
  }
  /// The frame was metered and asked for nothing.
  static void ExpectSteady(const FrameResult& frame) {
    ASSERT_TRUE(frame.answer().posted & posted::kAE);
    EXPECT_EQ(frame.Exposure().core.status, 0);
    EXPECT_NE(frame.Exposure().core.currentEIT, ~uint64_t{0});
  }
  /// The scene's lux for the exposure in effect on `frame`.
  double SceneLux(const FrameResult& frame) const {
    const double eit = frame.sensor.inEffect.exposure.Eit();
    return scene::Scene::Lux(42e6, scene_.Pixel(eit).g, eit);
  }
};

TEST_F(ExposureConvergence, FirstStepConvergesOnTheScene) {
  const FrameResult first = Next();
  const q6isp::sAEMetaData r0 = first.Exposure().core;
  ExpectTiles(first, 111);
  EXPECT_EQ(r0.curSceneBrightnessEstimate, 111u);
  EXPECT_EQ(r0.status, 94);
  EXPECT_EQ(r0.exposure, 700000u);
  EXPECT_EQ(r0.analogGain, 277);
  EXPECT_EQ(r0.digitalGain, 256);
  EXPECT_EQ(r0.currentEIT, 757421u);
  EXPECT_EQ(r0.lux, 1677);
  // Worked apart: q = 200 / 111 in 8.8, the target EIT 420,000 q / 256; two 60 Hz periods then
  // take the smallest analogue gain that reaches it.
  const uint32_t q = 200 * 256 / 111;
  const uint64_t target = uint64_t{420000} * q / 256;
  EXPECT_EQ(q, 461u);
  EXPECT_EQ(target, 756328u);
  EXPECT_EQ((target * 256 + 700000 - 1) / 700000, uint64_t{r0.analogGain});

  EXPECT_FALSE(Next().posted) << "frame 1 issues nothing";
  const FrameResult second = Next();
  ExpectRecord(second, 92, 700000, 277);

  // From frame 3 the model has the record in effect, and the tiles show it.
  const FrameResult settled = Next();
  const scene::Exposure applied = settled.sensor.inEffect.exposure;
  EXPECT_EQ(applied.integration, 700000u);
  EXPECT_EQ(applied.analogGain, 277);
  EXPECT_EQ(applied.digitalGain, 256);
  ExpectTiles(settled, 201);
  ExpectSteady(settled);
  EXPECT_EQ(settled.HostAE<uint32_t>(16), 1u);
  EXPECT_EQ(settled.HostAE<uint32_t>(20), 60u << 16);
  EXPECT_EQ(settled.HostAE<uint32_t>(24), 0u);
  EXPECT_EQ(settled.HostAE<uint32_t>(28), 201u);
  EXPECT_EQ(settled.HostAE<uint32_t>(32), 200u);
  EXPECT_EQ(settled.HostAE<uint32_t>(36), 1683u);
  // The previous frame's estimate: frame 2 still metered the first exposure.
  EXPECT_EQ(settled.HostAE<uint32_t>(1676), 111u);
  EXPECT_EQ(settled.HostAE<uint32_t>(1696), 201u);
  EXPECT_EQ(settled.HostAE<uint8_t>(592), 16);
  EXPECT_EQ(settled.HostAE<uint8_t>(593), 16);
  for (int i = 0; i < 100; ++i) {
    const FrameResult frame = Next();
    ASSERT_NO_FATAL_FAILURE(ExpectSteady(frame)) << "frame " << 4 + i;
    ASSERT_EQ(frame.HostAE<uint32_t>(1676), 201u) << "frame " << 4 + i;
    ASSERT_EQ(frame.sensor.inEffect.exposure, applied) << "frame " << 4 + i;
  }
  // The scene's lux for the green mean that the applied EIT gives: 1,691.6.
  const FrameResult last = Next();
  EXPECT_NEAR(SceneLux(last), 1691.6, 0.05);
  EXPECT_NEAR(last.HostAE<uint32_t>(36), SceneLux(last), SceneLux(last) * 0.01);
}

TEST_F(ExposureConvergence, DarkerSceneStepsThroughTheLatency) {
  Converge();
  scene_.DivisorSet(50000.0);
  std::vector<FrameResult> n;
  for (int i = 0; i < 5; ++i) n.push_back(Next());
  EXPECT_EQ(n[0].Exposure().core.curSceneBrightnessEstimate, 60u);
  ExpectRecord(n[0], 94, 1050000, 276);
  ExpectRecord(n[1], 94, 1400000, 309);
  ExpectSteady(n[2]);
  ExpectRecord(n[3], 92, 1400000, 459);
  ExpectRecord(n[4], 92, 1400000, 459);
  const uint32_t shown[] = {60, 60, 60, 90, 135};
  for (int i = 0; i < 5; ++i) ExpectTiles(n[i], shown[i]);
  for (int i = 5; i < 10; ++i) {
    const FrameResult frame = Next();
    ExpectTiles(frame, 200);
    EXPECT_EQ(frame.HostAE<uint32_t>(28), 200u) << "n + " << i;
    ExpectSteady(frame);
    EXPECT_EQ(frame.HostAE<uint32_t>(36), 505u);
    EXPECT_NEAR(SceneLux(frame), 507.5, 0.05);
    EXPECT_NEAR(frame.HostAE<uint32_t>(36), SceneLux(frame), SceneLux(frame) * 0.01);
  }
}

TEST_F(ExposureConvergence, ExposureBiasRaisesTheTarget) {
  Converge();
  EXPECT_EQ(Setter(Filter::kAE, kAEExposureBiasSet, 0, {512, 9})->answer.result, 0u);
  ExpectRecord(Next(), 94, 700000, 348);
  ExpectRecord(Next(), 94, 1050000, 292);
  ExpectRecord(Next(), 94, 1400000, 275);
  EXPECT_FALSE(Next().posted);
  ExpectRecord(Next(), 92, 1400000, 275);
  for (int i = 5; i < 10; ++i) {
    const FrameResult frame = Next();
    ExpectSteady(frame);
    ExpectTiles(frame, 401);
    EXPECT_EQ(frame.HostAE<uint32_t>(28), 401u);
    EXPECT_EQ(frame.HostAE<uint32_t>(32), 400u);
    EXPECT_EQ(frame.HostAE<uint16_t>(588), 512);
    EXPECT_EQ(frame.HostAE<uint32_t>(36), 1691u);
    EXPECT_NEAR(frame.HostAE<uint32_t>(36), SceneLux(frame), SceneLux(frame) * 0.01);
  }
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

/// Converge-and-save holds the engine in its pre-flash mode while it forces the exposure to settle:
/// a record is not issued again before the last one has taken effect. Once settled the mode ends,
/// and a darker scene steps ahead through the latency again, as while streaming.
TEST_F(ExposureConvergence, ForceToStableWaitsForEachRecordAndStreamingStepsAheadAfterIt) {
  Converge();
  ASSERT_EQ(Setter(Filter::kAE, kAEExposureBiasSet, 0, {512, 9})->answer.result, 0u);
  ASSERT_EQ(Setter(Filter::kAE, kAEConvergeAndSaveAEParams, 0, {0})->answer.result, 0u);
  scene_.DivisorSet(50000.0);
  const FrameResult first = Next();
  ASSERT_TRUE(first.posted);
  EXPECT_FALSE(Next().posted) << "the frame after a record while forcing to stable";
  // At most four frames force the exposure; the next ones stream.
  for (int i = 0; i < 12; ++i) Next();
  scene_.DivisorSet(150000.0);
  EXPECT_TRUE(Next().posted);
  EXPECT_TRUE(Next().posted) << "the frame after a record while streaming";
}

}  // namespace
}  // namespace test3a
