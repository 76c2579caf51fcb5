// Exposure through the test image on sensor S, channel 0 of "AE": scenarios 1 (first step and
// convergence), 2 (a darker scene), 3 (flicker), 4 (exposure bias) and 5 (commands). Records are
// (integration ticks, analogue gain, digital gain); host n is byte n of the exposure section.
// Expected values are the scene's truths and the values worked out by hand from the exposure Parts.
#include <cmath>
#include <vector>

#include "q6isp/filters/Algorithm/3A/tests/three_a_fixture.h"

namespace test3a {
namespace {

// Closes the exposure loop frame by frame: each step images a simulated scene at the exposure the
// sensor has in effect, and the test compares the record that the filter posts for it. A posted
// record reaches the image only two or three frames later, so the tests pin down both the
// brightness a frame shows and the exposure it asks for, and the order of frames is part of each
// expectation. The two command tests step no frames and look only at the filter's answers.
constexpr uint32_t kChannel = 0;
// Mains frequencies travel in 16.16 fixed point: 60 becomes 3,932,160 and 50 becomes 3,276,800.
constexpr uint32_t kSixtyHz = 60u << 16;
// Exposure command codes.
constexpr uint32_t kFiftyHz = 50u << 16;
constexpr uint32_t kExposureBiasSet = 16, kExposureBiasGet = 17, kMaxIntegrationTimeGet = 21,
                   kGainCapGet = 23, kControlParamGet = 38, kExpGainTableGet = 61;

// What a frame should ask for. Status 0 means that it asks for no new exposure, and the other two
// values are then not compared. Analogue gain counts 256 as 1.0.
struct Record {
  uint32_t integration;
  uint16_t analogGain;
  uint16_t status;
};

class RigExposure : public ThreeAScenario {
 protected:
  void SetUp() override { Boot(); }
  FrameResult Next() { return Step(kChannel, 1); }
  static uint32_t TileBrightness(const FrameResult& frame) {
    return frame.Exposure().core.tileBrightness[7][7];
  }
  static void ExpectRecord(const FrameResult& frame, const Record& record, int n) {
    const q6isp::sAEMetaData core = frame.Exposure().core;
    EXPECT_EQ(core.status, record.status) << "frame " << n;
    if (record.status == 0) return;
    EXPECT_EQ(core.exposure, record.integration) << "frame " << n;
    EXPECT_EQ(core.analogGain, record.analogGain) << "frame " << n;
    // Digital gain stays at unity and the frame length at 1250 in every record compared here, so
    // brightness is steered by integration and analogue gain alone.
    EXPECT_EQ(core.digitalGain, 256) << "frame " << n;
    EXPECT_EQ(core.vFrameSize, 1250u) << "frame " << n;
  }
  /// Scenario 1's frames, to convergence.
  void Converge() {
    // The start-up's last record comes in frame 2 and the new exposure is in effect by frame 3, so
    // eight frames leave a few settled ones before a test changes anything.
    for (int n = 0; n < 8; ++n) Next();
  }
  double SceneLux() const {
    const double eit = 1'400'000;  // Any unclipped EIT: the grey's lux does not depend on it.
    return scene::Scene::Lux(board::kSensorS.limits.clockRate, scene_.Pixel(eit).g, eit);
  }
};

TEST_F(RigExposure, FirstStepAndConvergence) {  // Scenario 1.
  const FrameResult f0 = Next();
  ASSERT_TRUE(f0.answer().posted & posted::kAE);
  EXPECT_EQ(TileBrightness(f0), 111u);
  ExpectRecord(f0, {700'000, 277, 94}, 0);
  // 700,000 x 277 / 256 = 757,421.9, cut to a whole number.
  EXPECT_EQ(f0.Exposure().core.currentEIT, 757'421u);
  EXPECT_EQ(f0.Exposure().core.lux, 1677);
  // Nothing is posted while the first correction is under way; frame 2 then repeats the same
  // integration and gain instead of correcting the old error a second time.
  ExpectRecord(Next(), {0, 0, 0}, 1);
  ExpectRecord(Next(), {700'000, 277, 92}, 2);
  for (int n = 3; n < 103; ++n) {
    const FrameResult frame = Next();
    // The exposure asked for in frame 0 is in effect from frame 3. Its 201 is close enough to the
    // target of 200 that a hundred frames in a row must bring no further record.
    EXPECT_EQ(frame.sensor.inEffect.exposure.integration, 700'000u);
    ExpectRecord(frame, {0, 0, 0}, n);
    EXPECT_EQ(TileBrightness(frame), 201u) << n;
    if (n != 4) continue;  // The first frame whose previous frame is at the new exposure too.
    EXPECT_EQ(frame.HostAE<uint32_t>(16), 1u);
    EXPECT_EQ(frame.HostAE<uint32_t>(20), kSixtyHz);
    EXPECT_EQ(frame.HostAE<uint32_t>(24), 0u);
    EXPECT_EQ(frame.HostAE<uint32_t>(28), 201u);
    EXPECT_EQ(frame.HostAE<uint32_t>(32), 200u);
    EXPECT_EQ(frame.HostAE<uint32_t>(36), 1683u);
    // The exact value above holds the filter's arithmetic still; this line ties it to the scene's
    // own lux, within one per cent.
    EXPECT_NEAR(frame.HostAE<uint32_t>(36), SceneLux(), SceneLux() / 100);
    EXPECT_EQ(frame.HostAE<uint32_t>(1676), 201u);
    EXPECT_EQ(frame.HostAE<uint32_t>(1696), 201u);
    EXPECT_EQ(frame.HostAE<uint8_t>(592), 16);
    EXPECT_EQ(frame.HostAE<uint8_t>(593), 16);
  }
}

TEST_F(RigExposure, ADarkerScene) {  // Scenario 2.
  Converge();
  scene_.DivisorSet(50'000);
  // Integration x gain / 256 goes from 757,421 to 1,132,031 and then 1,689,843. Integration grows
  // by 350,000 ticks at a time, one period of 120 Hz light at 42 MHz, up to 1,400,000; from there
  // only the gain rises, to 459.
  const std::vector<Record> records{{1'050'000, 276, 94},
                                    {1'400'000, 309, 94},
                                    {0, 0, 0},
                                    {1'400'000, 459, 92},
                                    {1'400'000, 459, 92}};
  // The first record shows three frames on: 60 x 1,132,031 / 757,421 = 90 at n + 3. The second
  // shows at n + 4, while the record of n + 3, which changes only the gain, already shows at n +
  // 5.
  const uint32_t brightness[] = {60, 60, 60, 90, 135};
  for (size_t i = 0; i < records.size(); ++i) {
    const FrameResult frame = Next();
    EXPECT_EQ(TileBrightness(frame), brightness[i]) << "n + " << i;
    ExpectRecord(frame, records[i], int(i));
  }
  for (int i = 5; i < 20; ++i) {
    const FrameResult frame = Next();
    EXPECT_EQ(TileBrightness(frame), 200u) << "n + " << i;
    ExpectRecord(frame, {0, 0, 0}, i);
    if (i == 5) {
      EXPECT_EQ(frame.HostAE<uint32_t>(36), 505u);
      EXPECT_NEAR(SceneLux(), 507.5, 0.05);
      EXPECT_NEAR(frame.HostAE<uint32_t>(36), SceneLux(), SceneLux() / 100);
    }
  }
}

TEST_F(RigExposure, ExposureBias) {  // Scenario 4.
  Converge();
  // Bias counts 256 as 1.0, so 512 doubles the target from 200 to 400.
  ASSERT_EQ(Setter(Filter::kAE, kExposureBiasSet, kChannel, {512, 9})->answer.result, 0u);
  // The doubling is spread over three records of about the cube root of two each: 757,421 goes to
  // 951,562, 1,197,656 and 1,503,906. The first keeps 700,000 ticks because 951,562 at 1,050,000
  // ticks would need a gain of 232, below unity.
  const std::vector<Record> records{{700'000, 348, 94},
                                    {1'050'000, 292, 94},
                                    {1'400'000, 275, 94},
                                    {0, 0, 0},
                                    {1'400'000, 275, 92}};
  for (size_t i = 0; i < records.size(); ++i) ExpectRecord(Next(), records[i], int(i));
  const FrameResult frame = Next();
  EXPECT_EQ(TileBrightness(frame), 401u);
  ExpectRecord(frame, {0, 0, 0}, 5);
  EXPECT_EQ(frame.HostAE<uint32_t>(32), 400u);
  EXPECT_EQ(frame.HostAE<uint32_t>(588), 512u);
  EXPECT_EQ(frame.HostAE<uint32_t>(36), 1691u);
  EXPECT_EQ(Setter(Filter::kAE, kExposureBiasGet, kChannel, {})->answer.outputs[0], 512u);
}

TEST_F(RigExposure, CommandsAnswerTheBoardsLimits) {  // Scenario 5, the getters and tables.
  const auto control = Setter(Filter::kAE, kControlParamGet, kChannel, {});
  EXPECT_EQ(control->answer.result, 0u);
  const std::vector<uint32_t> words(control->answer.outputs, control->answer.outputs + 14);
  EXPECT_EQ(words, (std::vector<uint32_t>{255, 8, 0, 33, 1120, 1250, 1250, 4096, 4096, kSixtyHz, 0,
                                          472, 5, kSixtyHz}));
  EXPECT_EQ(Setter(Filter::kAE, kMaxIntegrationTimeGet, kChannel, {})->answer.outputs[0], 33'360u);
  EXPECT_EQ(Setter(Filter::kAE, kGainCapGet, kChannel, {})->answer.outputs[0], 4096u);
  const auto table = Setter(Filter::kAE, kExpGainTableGet, kChannel, {4});
  const Le<uint32_t>* out = table->answer.outputs;
  EXPECT_EQ(out[0], 2u);  // Entries.
  EXPECT_EQ(out[1], 0u);  // Source.
  // Times are 64 bits wide in two words, low word first. The second entry repeats the layout four
  // words further on.
  EXPECT_EQ(uint64_t{out[3]} | uint64_t{out[4]} << 32, 33'333'333u);
  EXPECT_EQ(out[5], 0x800u);
  EXPECT_EQ(uint64_t{out[7]} | uint64_t{out[8]} << 32, 66'666'666u);
  EXPECT_EQ(out[9], 0x6000u);
}

TEST_F(RigExposure, QueuedCommandsWaitForTheTrigger) {  // Scenario 5, the command half.
  const uint32_t channel = 1;
  // With now = 0 the command is only queued, so the getter still reads the default 256 until the
  // trigger applies it.
  EXPECT_EQ(Setter(Filter::kAE, kExposureBiasSet, channel, {320, 0}, /*now=*/0)->answer.result, 0u);
  EXPECT_EQ(Setter(Filter::kAE, kExposureBiasGet, channel, {})->answer.outputs[0], 256u);
  Setter(Filter::kAE, 0, channel, {}, 1, SetterKind::kTrigger);
  EXPECT_EQ(Setter(Filter::kAE, kExposureBiasGet, channel, {})->answer.outputs[0], 320u);
  // Sixteen queued commands fill the pool; the seventeenth is refused with a log.
  for (int i = 0; i < 16; ++i) {
    // All sixteen fit only because the trigger above gave back the slot of the first queued
    // command.
    EXPECT_EQ(Setter(Filter::kAE, kExposureBiasSet, channel, {300, 0}, 0)->answer.result, 0u) << i;
  }
  EXPECT_EQ(Setter(Filter::kAE, kExposureBiasSet, channel, {300, 0}, 0)->answer.result,
            0xFFFF'FFFFu);
  // No channel 2 in "AE"; channel word 0x80000007 is clamped onto the last channel, 5.
  EXPECT_EQ(Setter(Filter::kAE, kExposureBiasGet, 2, {})->answer.result, 0xFFFF'FFFFu);
  // This set is not queued, so it succeeds although the pool is still full.
  EXPECT_EQ(Setter(Filter::kAE, kExposureBiasSet, 0x8000'0007, {384, 0})->answer.result, 0u);
  EXPECT_EQ(Setter(Filter::kAE, kExposureBiasGet, 5, {})->answer.outputs[0], 384u);
}

TEST_F(RigExposure, FlickerOfFiftyHertzMains) {  // Scenario 3.
  // Lamps on 50 Hz mains flicker at twice that rate, with a period of 10 ms.
  scene_.FlickerSet({100, 0.2});
  for (int n = 0; n < 12; ++n) {
    const FrameResult frame = Next();
    EXPECT_EQ(frame.HostAE<uint32_t>(20), kSixtyHz) << n;
  }
  const FrameResult f12 = Next();
  EXPECT_EQ(f12.HostAE<uint32_t>(20), kFiftyHz);
  EXPECT_EQ(f12.HostAE<uint32_t>(20), 3'276'800u);
  EXPECT_EQ(f12.HostAE<uint32_t>(24), 1u);
  EXPECT_EQ(f12.HostAE<uint32_t>(16), 0u);
  // One period of the light: 420,000 x 458 / 256 = 751,406, close to the 757,421 of the steady
  // scene. Two periods would give 840,000 even at unity gain, which is too bright.
  ExpectRecord(f12, {420'000, 458, 94}, 12);
  // Frames 13 and 14 come before the new integration time is in effect, so their brightness is
  // left unchecked.
  Next();
  Next();
  for (int n = 15; n < 25; ++n) {
    const FrameResult frame = Next();
    EXPECT_EQ(TileBrightness(frame), 200u) << n;
    ExpectRecord(frame, {0, 0, 0}, n);
    EXPECT_EQ(frame.HostAE<uint32_t>(20), kFiftyHz) << n;
  }
  // Integration in whole periods of the light, 10 ms = 420,000 ticks.
  EXPECT_EQ(Next().sensor.inEffect.exposure.integration % 420'000, 0u);
}

TEST_F(RigExposure, SixtyHertzMainsNeverToggle) {  // Scenario 3, the other mains.
  // 700,000 ticks are 16.67 ms, two whole periods of 120 Hz light, so the start-up exposure
  // already suits this flicker and must stay.
  scene_.FlickerSet({120, 0.2});
  for (int n = 0; n < 300; ++n) {
    const FrameResult frame = Next();
    EXPECT_EQ(frame.HostAE<uint32_t>(20), kSixtyHz) << n;
    if (n >= 3) {
      EXPECT_EQ(frame.sensor.inEffect.exposure.integration, 700'000u) << n;
      EXPECT_EQ(frame.sensor.inEffect.exposure.analogGain, 277) << n;
    }
    // One wrong frame is enough to report; stopping here keeps it from being repeated for the rest
    // of the 300.
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace test3a
