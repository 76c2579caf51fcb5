// The exposure engine's bracketing, flash and infrared operations against values worked by hand
// on the test board's sensors S (42 MHz, lines of 1,120 ticks) and I (24 MHz, lines of 640).
#include <algorithm>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/controller/target/Q4/bracket_record.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEIRQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_bracketing_records.h"
#include "q6isp/drivers/Algorithm/3A/Q8/tests/ae_engine_fixture.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"

namespace {

using namespace q6isp;

/// Reaches the flash state for checks.
class FlashProbe : public CAEAFE {
 public:
  using CAEAFE::CAEAFE;
  using CAEAFE::currentUpdate;
  using CAEAFE::flashMetering;
  using CAEAFE::flashOffRecord;
  using CAEAFE::flashOnlyBrightness;
  using CAEAFE::manualITime;
  using CAEAFE::predictedBrightness;
  using CAEAFE::preflashActive;
  using CAEAFE::preflashRecord;
  using CAEAFE::slowSyncFlag;
  using CAEAFE::tileBrightness;
  using CAEAFE::virtFrmHeight;
};

sEITParams SensorI() {
  sEITParams p{};
  p.virtFrmWidth = 640;
  p.virtFrmHeight = 1250;
  p.maxVirtFrmHeight = 1250;
  p.minimumEIT = 640;
  p.maxAGC = 4096;
  p.maxHighAGC = 4096;
  p.clockRate = 24000000;
  p.binningGain = 256;
  return p;
}

sAEBracketingParams Offsets(uint32_t mode, std::initializer_list<int16_t> evs) {
  sAEBracketingParams params{};
  params.mode = mode;
  params.count = static_cast<uint8_t>(evs.size());
  uint32_t i = 0;
  for (const int16_t ev : evs) params.lists.ev.listA[i++] = ev;
  return params;
}

/// Sensor S converged on the grey scene at (700,000, 277): EIT 757,421.
class ConvergedBracket : public testing::Test {
 protected:
  void SetUp() override {
    for (int frame = 0; frame < 8; ++frame) loop_.Step();
    ASSERT_EQ(loop_.engine().GetCurrentEIT(), 757'421u);
    AERecordSet(meta_.exposure, loop_.engine().GetCurrentUpdate().EIT != 0 ? Frame() : Frame());
  }
  static sAEMetaData Frame() {
    sAEMetaData frame{};
    frame.vFrameSize = 1250;
    frame.exposure = 700'000;
    frame.analogGain = 277;
    frame.digitalGain = 256;
    return frame;
  }

  ae_test::Loop loop_;
  sMetaData meta_{};
  sAEMetaDataExt result_{};
};

TEST_F(ConvergedBracket, EvOffsetsGiveHalfOneAndTwiceTheEitChained) {
  const sAEBracketingParams params = Offsets(0, {-256, 0, 256});
  loop_.engine().GetMetaDataBracketing(757'421, 0, 3, &params, &result_, nullptr, nullptr, &meta_,
                                       nullptr, nullptr);
  struct Expected {
    uint32_t exposure;
    uint64_t eit;
    int16_t evStep;
    uint32_t evRatio;
    uint32_t nextEvRatio;
  } expected[] = {
      {350'000, 378'710, -256, 512, 256},
      {700'000, 757'421, 0, 256, 127},
      {1'400'000, 1'514'843, 256, 127, 0},
  };
  for (int k = 0; k < 3; ++k) {
    const EITUpdateParams& record = result_.records.sets.a[k];
    EXPECT_EQ(record.exposure, expected[k].exposure) << k;
    EXPECT_EQ(record.analogGain, 277) << k;
    EXPECT_EQ(record.digitalGain, 256) << k;
    EXPECT_EQ(record.EIT, expected[k].eit) << k;
    EXPECT_EQ(record.evStep, expected[k].evStep) << k;
    EXPECT_EQ(record.evRatio, expected[k].evRatio) << k;
    EXPECT_EQ(record.nextEvRatio, expected[k].nextEvRatio) << k;
    EXPECT_EQ(record.status, 94) << k;
    EXPECT_EQ(record.frameIndex, k);
    EXPECT_EQ(record.firstFrame, k == 0);
    EXPECT_EQ(record.lastFrame, k == 2);
  }
  EXPECT_EQ(result_.bracketHeld, 1);
  EXPECT_EQ(result_.frameCount, 3);
  EXPECT_EQ(result_.bracketingMode, 0);
}

// The channel controller's record as the host's brackets fill it, read by the engine: an EV
// bracket of three (u16 values from byte 20), a manual bracket (u32 exposures from 20, u16 gains
// from 68) and a dual manual one (the slave's exposures from 92 and gains from 140).
TEST_F(ConvergedBracket, TheControllersRecordIsReadWhereItIsWritten) {
  using controller::sAEBracketingRecord;
  sAEBracketingRecord ev{};
  ev.mode = 1;
  ev.frameCount = 3;
  ev.ev.values[0] = static_cast<uint16_t>(-256);
  ev.ev.values[1] = 0;
  ev.ev.values[2] = 256;
  ev.ev.secondValues[0] = 512;  // Another camera's; mode 1 reads list A only.
  sAEBracketingParams params = controller::AsAEBracketingParams(ev);
  loop_.engine().GetMetaDataBracketing(757'421, 0, 3, &params, &result_, nullptr, nullptr, &meta_,
                                       nullptr, nullptr);
  const uint32_t byEv[] = {350'000, 700'000, 1'400'000};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(result_.records.sets.a[k].exposure, byEv[k]) << k;
    EXPECT_EQ(result_.records.sets.a[k].evStep, (k - 1) * 256) << k;
  }

  // 10 ms and 5 ms at 42 MHz: 420,000 and 210,000 ticks, at the given gains.
  sAEBracketingRecord manual{};
  manual.mode = 1;
  manual.manual = 1;
  manual.frameCount = 2;
  manual.exposures[0] = 10'000;
  manual.gains[0] = 512;
  manual.exposures[1] = 5'000;
  manual.gains[1] = 1'024;
  manual.slaveExposures[0] = 0x0300'0300;
  params = controller::AsAEBracketingParams(manual);
  result_ = {};
  loop_.engine().GetMetaDataBracketing(757'421, 0, 2, &params, &result_, nullptr, nullptr, &meta_,
                                       nullptr, nullptr);
  EXPECT_EQ(result_.records.sets.a[0].exposure, 420'000u);
  EXPECT_EQ(result_.records.sets.a[0].analogGain, 512);
  EXPECT_EQ(result_.records.sets.a[1].exposure, 210'000u);
  EXPECT_EQ(result_.records.sets.a[1].analogGain, 1'024);

  // Mode 9 with the camera flag clear: the master takes the second lists, into set A.
  manual.mode = 9;
  manual.manual = 0;
  manual.slaveExposures[0] = 2'000;
  manual.slaveGains[0] = 768;
  manual.slaveExposures[1] = 20'000;
  manual.slaveGains[1] = 256;
  params = controller::AsAEBracketingParams(manual);
  result_ = {};
  loop_.engine().GetMetaDataBracketing(757'421, 0, 2, &params, &result_, nullptr, nullptr, &meta_,
                                       nullptr, nullptr);
  const EITUpdateParams* a = result_.records.sets.a;
  const EITUpdateParams* b = result_.records.sets.b;
  EXPECT_EQ(a[0].exposure, 84'000u);
  EXPECT_EQ(a[0].analogGain, 768);
  EXPECT_EQ(a[1].exposure, 840'000u);
  EXPECT_EQ(a[1].analogGain, 256);
  EXPECT_EQ(b[0].exposure, 420'000u);
  EXPECT_EQ(b[0].analogGain, 512);
  EXPECT_EQ(b[1].analogGain, 1'024);
}

// The host's manual brackets, as the channel controller records them from the commands: 0x0233
// takes one camera's times and gains; 0x0246 (mode 9) pairs the master's frames with the second
// camera's. With the camera flag clear the master takes the second camera's lists into set A
// (2 ms and 20 ms at 42 MHz: 84,000 and 840,000 ticks), the first lists go to set B.
TEST_F(ConvergedBracket, TheHostsManualBracketsGiveOneCameraOrBoth) {
  wire::sCIspCmdChAEBracketingDualManual dual{};
  dual.master.frameCount = 2;
  dual.master.exposures[0] = 10'000;
  dual.master.gains[0] = 512;
  dual.master.exposures[1] = 5'000;
  dual.master.gains[1] = 1'024;
  dual.slaveExposures[0] = 2'000;
  dual.slaveGains[0] = 768;
  dual.slaveExposures[1] = 20'000;
  dual.slaveGains[1] = 256;

  sAEBracketingParams params =
      controller::AsAEBracketingParams(controller::ManualBracketRecord(dual.master, 1));
  loop_.engine().GetMetaDataBracketing(757'421, 0, 2, &params, &result_, nullptr, nullptr, &meta_,
                                       nullptr, nullptr);
  ASSERT_EQ(result_.frameCount, 2);
  EXPECT_EQ(result_.records.sets.a[0].exposure, 420'000u);
  EXPECT_EQ(result_.records.sets.a[0].analogGain, 512);
  EXPECT_EQ(result_.records.sets.a[1].exposure, 210'000u);
  EXPECT_EQ(result_.records.sets.a[1].analogGain, 1'024);
  EXPECT_EQ(result_.records.sets.b[0].exposure, 0u) << "one camera's bracket has no set B";

  params = controller::AsAEBracketingParams(controller::DualManualBracketRecord(dual));
  result_ = {};
  loop_.engine().GetMetaDataBracketing(757'421, 0, 2, &params, &result_, nullptr, nullptr, &meta_,
                                       nullptr, nullptr);
  ASSERT_EQ(result_.frameCount, 2);
  struct Frame {
    uint32_t exposure;
    uint16_t gain;
  };
  const Frame setA[] = {{84'000, 768}, {840'000, 256}};
  const Frame setB[] = {{420'000, 512}, {210'000, 1'024}};
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(result_.records.sets.a[k].exposure, setA[k].exposure) << k;
    EXPECT_EQ(result_.records.sets.a[k].analogGain, setA[k].gain) << k;
    EXPECT_EQ(result_.records.sets.b[k].exposure, setB[k].exposure) << k;
    EXPECT_EQ(result_.records.sets.b[k].analogGain, setB[k].gain) << k;
  }
}

TEST_F(ConvergedBracket, FrameIndexesOfTwelveAndMoreAreRefused) {
  sAEBracketingParams params = Offsets(0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  params.count = 14;
  loop_.engine().GetMetaDataBracketing(757'421, 10, 14, &params, &result_, nullptr, nullptr, &meta_,
                                       nullptr, nullptr);
  // Frames 10 and 11 only.
  EXPECT_EQ(result_.frameCount, 2);
  EXPECT_EQ(result_.records.sets.a[1].frameIndex, 11);
  EXPECT_EQ(result_.records.sets.a[1].nextEvRatio, 0u);
}

TEST_F(ConvergedBracket, HoldModeRepeatsOneExposureWithItsOwnIndexAndFlags) {
  const sAEBracketingParams params = Offsets(2, {7, 8, 9, 10});
  loop_.engine().GetMetaDataBracketing(757'421, 0, 4, &params, &result_, nullptr, nullptr, &meta_,
                                       nullptr, nullptr);
  for (int k = 0; k < 4; ++k) {
    const EITUpdateParams& record = result_.records.sets.a[k];
    EXPECT_EQ(record.exposure, result_.records.sets.a[0].exposure);
    EXPECT_EQ(record.analogGain, result_.records.sets.a[0].analogGain);
    EXPECT_EQ(record.evCode, 7 + k);
    EXPECT_EQ(record.frameIndex, k);
    EXPECT_EQ(record.lastFrame, k == 3);
    EXPECT_EQ(record.bracketingMode, 2);
  }
  EXPECT_EQ(result_.records.sets.a[3].nextEvRatio, 0u);
}

TEST_F(ConvergedBracket, HoldModeTakesTheIntegrationBeyondTheIntegrationLimit) {
  // Frames of up to 5,000 lines, an integration limit of 33.36 ms and a hold table reaching
  // 200 ms at unity. The held split has no integration limit: 100 ms at unity stays 4,200,000
  // ticks (12 periods of 60 Hz) rather than 1,400,000 ticks with gain.
  loop_.engine().SetVirtualFrameSize(0, 1'250, 5'000, 0);
  const uint32_t longestUs = 33'360;
  loop_.engine().SetMaxIntegrationTime(&longestUs);
  const sCAEExpGainEntry table[2] = {{.eitNs = 100'000'000, .gain = 256},
                                     {.eitNs = 200'000'000, .gain = 256}};
  loop_.engine().ExposureGainTableSet(0, 1, 2, table, 1);
  const sAEBracketingParams hold = Offsets(2, {0});
  loop_.engine().GetMetaDataBracketing(4'200'000, 0, 1, &hold, &result_, nullptr, nullptr, &meta_,
                                       nullptr, nullptr);
  const EITUpdateParams& held = result_.records.sets.a[0];
  EXPECT_EQ(held.exposure, 4'200'000u);
  EXPECT_EQ(held.analogGain, 256);
}

TEST_F(ConvergedBracket, TimesAndGainsAreTakenAsGiven) {
  sAEBracketingParams params = Offsets(0, {});
  params.timeBased = 1;
  params.count = 2;
  params.lists.timeListA[0] = 10'000;  // µs: 420,000 ticks.
  params.lists.gainListA[0] = 512;
  params.lists.timeListA[1] = 0;  // Below the minimum EIT.
  params.lists.gainListA[1] = 256;
  loop_.engine().GetMetaDataBracketing(757'421, 0, 2, &params, &result_, nullptr, nullptr, &meta_,
                                       nullptr, nullptr);
  const EITUpdateParams* a = result_.records.sets.a;
  EXPECT_EQ(a[0].exposure, 420'000u);
  EXPECT_EQ(a[0].analogGain, 512);
  EXPECT_EQ(a[0].EIT, 840'000u);
  EXPECT_EQ(a[0].vFrameSize, 1250u);
  EXPECT_EQ(a[0].evRatio, 230u);  // 757,421 / 840,000 x 256.
  EXPECT_EQ(a[1].exposure, 1'120u);
}

TEST_F(ConvergedBracket, ACameraPairSplitsEachListForItsOwnSensitivity) {
  sAEBracketingParams params = Offsets(5, {-256, 256});
  params.lists.ev.listB[0] = 256;
  params.lists.ev.listB[1] = -256;
  SensorConfigParams master{};
  master.sensitivity = 1.0f;
  SensorConfigParams slave{};
  slave.sensitivity = 1.0f;
  // The camera flag is clear: list B is the master's and list A the slave's.
  loop_.engine().GetMetaDataBracketing(757'421, 0, 2, &params, &result_, nullptr, nullptr, &meta_,
                                       &master, &slave);
  const EITUpdateParams* a = result_.records.sets.a;
  const EITUpdateParams* b = result_.records.sets.b;
  EXPECT_EQ(a[0].exposure, 1'400'000u);
  EXPECT_EQ(a[0].evStep, 256);
  EXPECT_EQ(b[0].exposure, 350'000u);
  EXPECT_EQ(b[0].evStep, -256);
  EXPECT_EQ(a[1].exposure, 350'000u);
  EXPECT_EQ(b[1].exposure, 1'400'000u);
  EXPECT_EQ(a[0].vFrameSize, b[0].vFrameSize);
  EXPECT_EQ(b[0].evRatio, 512u);  // Against the slave's share of the base EIT.
  EXPECT_EQ(a[0].nextEvRatio, a[1].evRatio);
  EXPECT_EQ(b[0].nextEvRatio, b[1].evRatio);
}

TEST_F(ConvergedBracket, SlaveFollowsTheMastersResultOnItsOwnClock) {
  SensorConfigParams master{};
  master.sensitivity = 1.0f;
  master.lineLength = 1'120;
  master.clockRate = 42'000'000;
  master.lineTime = 1120.0f / 42.0f;
  SensorConfigParams slave = master;
  slave.clockRate = 21'000'000;
  slave.lineLength = 560;
  const sAEMetaDataExt result = loop_.result();
  sAEMetaDataExt masterResult{};
  masterResult.core = result.core;
  masterResult.core.vFrameSize = 1'250;
  masterResult.core.exposure = 700'000;
  masterResult.core.analogGain = 277;
  masterResult.core.digitalGain = 256;
  masterResult.core.extraGain = 256;
  SlaveUpdateParams update{};
  loop_.engine().SetSlaveExposure(&masterResult, &update, &master, &slave, 33'333, 4'096, false);
  // Half the clock: half the ticks, the same time and gain.
  EXPECT_EQ(update.exposure, 350'000u);
  EXPECT_EQ(update.analogGain, 277);
  EXPECT_EQ(update.EIT, 378'710u);
}

TEST_F(ConvergedBracket, UnifiedTargetsInterpolateTheChannelsTableLogLog) {
  // Channel 0 maps through table type 10: 350,000 ticks at x4, 1,400,000 at x1 (42 MHz).
  ae_test::Engine& engine = loop_.engine();
  EXPECT_NEAR(static_cast<double>(engine.UBTargetEIT(0, 0, 1, 700'000)), 1'400'000, 2);
  EXPECT_EQ(engine.UBTargetEIT(0, 0, 1, 100'000), 400'000u);
  EXPECT_EQ(engine.UBTargetEIT(0, 0, 1, 2'000'000), 2'000'000u);
  // Without the table the EV offset alone.
  EXPECT_EQ(engine.UBTargetEIT(0, 256, 0, 700'000), 1'400'000u);
}

TEST_F(ConvergedBracket, APairWithFixedFramesGivesTheSecondCameraTheFixedFrame) {
  sAEUnifiedBracketingParams params{};
  params.mode = 16;
  params.fixedFrames = 1;
  params.count = 2;
  sAEUnifiedBracketingFrames frames{};
  frames.camera[0].tableMode[0] = 0;
  frames.camera[0].tableMode[1] = 0;
  frames.fixedValues[0] = 11;
  frames.fixedValues[1] = 22;
  std::memcpy(params.frames, &frames, sizeof(frames));
  loop_.engine().GetMetaDataUnifiedBracketing(757'421, 0, 2, &params, &result_, nullptr, nullptr,
                                              &meta_, nullptr, nullptr);
  for (int k = 0; k < 2; ++k) {
    const EITUpdateParams& fixed = result_.records.sets.b[k];
    EXPECT_EQ(fixed.status, 0x45E) << k;
    EXPECT_EQ(fixed.exposure, 476'280u) << k;
    EXPECT_EQ(fixed.vFrameSize, 1u) << k;  // 348 lines only for infrared frames.
    EXPECT_EQ(fixed.analogGain, 256) << k;
    EXPECT_EQ(fixed.EIT, 476'280u) << k;
    EXPECT_EQ(fixed.frameIndex, k);
    EXPECT_EQ(result_.fixedFrameMinusOne[k], -1);
  }
  EXPECT_EQ(result_.fixedFrameValue[0], 11);
  EXPECT_EQ(result_.fixedFrameValue[1], 22);
  EXPECT_EQ(result_.fixedFrameExposure, 476'280u);
}

TEST_F(ConvergedBracket, TheInfraredChannelsFixedFramesMarkTheWholeMultiChannelResult) {
  // Block 0 the infrared channel's fixed frames, block 1 channel 0 at its EV offsets.
  sCIspCmdChChannelBracketingParams infrared{};
  infrared.channel = 3;
  infrared.frames[0].mainEv = 5;
  sCIspCmdChChannelBracketingParams colour{};
  colour.channel = 0;
  colour.frames[0].tableMode = 0;
  ae_test::Engine& engine = loop_.engine();
  engine.GetMetaDataMultiChUnifiedBracketing(2, 0, 757'421, 1, &infrared, &result_, nullptr,
                                             nullptr, &meta_, false, nullptr);
  engine.GetMetaDataMultiChUnifiedBracketing(2, 1, 757'421, 1, &colour, &result_, nullptr, nullptr,
                                             &meta_, false, nullptr);
  const auto& channels = result_.records.channels;
  EXPECT_EQ(channels.channelCount, 2);
  EXPECT_EQ(channels.block[0].channel, 3u);
  EXPECT_EQ(channels.block[0].records[0].exposure, 476'280u);
  EXPECT_EQ(channels.block[0].records[0].vFrameSize, 348u);
  EXPECT_EQ(channels.block[1].records[0].bracketingMode, 17);
  EXPECT_EQ(result_.fixedFrameValue[0], 5);
  EXPECT_EQ(result_.fixedFrameExposure, 476'280u);
}

TEST(MultiChannelBracket, EveryChannelTakesTheLongestFrameOfEachFrame) {
  sAEMetaDataExt result{};
  result.bracketingMode = 17;
  result.frameCount = 2;
  result.records.channels.channelCount = 2;
  result.records.channels.block[0].records[0].vFrameSize = 1000;
  result.records.channels.block[1].records[0].vFrameSize = 1200;
  result.records.channels.block[0].records[1].vFrameSize = 1300;
  result.records.channels.block[1].records[1].vFrameSize = 900;
  CAEAFE engine("AEDev00", nullptr);
  engine.MultiChBracketingSetFrameTime(&result);
  EXPECT_EQ(result.records.channels.block[0].records[0].vFrameSize, 1200u);
  EXPECT_EQ(result.records.channels.block[1].records[0].vFrameSize, 1200u);
  EXPECT_EQ(result.records.channels.block[1].records[1].vFrameSize, 1300u);
  // Another mode is left alone.
  result.bracketingMode = 16;
  result.records.channels.block[1].records[1].vFrameSize = 900;
  engine.MultiChBracketingSetFrameTime(&result);
  EXPECT_EQ(result.records.channels.block[1].records[1].vFrameSize, 900u);
}

class FlashOnSensorS : public testing::Test {
 protected:
  void SetUp() override {
    const sEITParams s = ae_test::SensorS();
    engine_.SetEITBoundaries(0, &s);
    engine_.UpdateEITBoundaries(0);
  }
  FlashProbe engine_{"AEDev00", nullptr};
};

TEST_F(FlashOnSensorS, AManualFlashExposureIsLimitedTo300Ms) {
  // Word 1 of the record is the capture side's; the time is word 2.
  const sAEFlashManualExposure manual{.strobeManualOverride = 1,
                                      .flashRecordWord = 1'000,
                                      .manualITime = 500'000,
                                      .manualAnalogGain = 512,
                                      .manualDigitalGain = 256};
  engine_.SetManualFlashExposure(&manual);
  sAEMetaData result{};
  result.vFrameSize = 1250;
  engine_.ManualFlashExposureOverride(&result);
  EXPECT_EQ(engine_.manualITime, 300'000u);
  EXPECT_EQ(result.exposure, 12'600'000u);
  // 11,250 lines of integration and 135 of the 3.6 ms before the frame's end.
  EXPECT_EQ(result.vFrameSize, 11'385u);
  EXPECT_EQ(result.analogGain, 512);
  EXPECT_EQ(result.flashTiming[1], 300'000u);
  EXPECT_EQ(result.flashTimeValid, 0u);
}

TEST_F(FlashOnSensorS, APreflashFrameLongerThanTheLongestLeavesTheFrameSize) {
  sAEMainFlashParams words{};
  words.words[3] = 2'000;
  engine_.SetMainFlashParamsSet(&words);
  engine_.StoreAEParamsWithFlashOff();
  EXPECT_EQ(engine_.virtFrmHeight, 1250u);
  EXPECT_EQ(engine_.preflashActive, 1);
  words.words[3] = 1'000;
  engine_.SetMainFlashParamsSet(&words);
  engine_.StoreAEParamsWithFlashOff();
  EXPECT_EQ(engine_.virtFrmHeight, 1000u);
}

TEST_F(FlashOnSensorS, WithoutTheFlashEveryTileWeighsTheSame) {
  engine_.PropertyWrite(262, 0xFFFFFFFF);
  engine_.SetSlowSyncFlash(true);
  for (auto* record : {&engine_.flashOffRecord, &engine_.preflashRecord}) {
    record->update.EIT = 1'000'000;
    record->binningGain = 256;
  }
  for (uint32_t r = 0; r < 16; ++r) {
    for (uint32_t c = 0; c < 16; ++c) {
      engine_.flashMetering.flashOffTiles[r][c] = 100;
      engine_.tileBrightness[r][c] = 90;
    }
  }
  engine_.GetBrightnessDiff(256, 256, true, 0, 0, 0);
  for (uint32_t r = 0; r < 16; ++r) {
    for (uint32_t c = 0; c < 16; ++c) EXPECT_EQ(engine_.flashMetering.flashWeights[r][c], 4u);
  }
  // 100 at 1,000,000 ticks: 42 MHz x 32 x 100 x 472 / 10^11 = 634.4 lux in every tile.
  uint32_t predicted = 0;
  uint32_t flashOnly = 0;
  engine_.GetMainFlashBrightnessInfo(&predicted, &flashOnly);
  EXPECT_EQ(predicted, 634u);
  // Slow sync is asked for, but no tuning allows it.
  EXPECT_EQ(engine_.slowSyncFlag, 0);
  // A host's shift of 40 scales by 2^40 rather than wrapping: every tile at the 65,535 lux cap.
  const q6isp::sLuxCalcParams lux{.words = {472, 40}};
  engine_.SetLuxCalcParams(&lux);
  engine_.GetBrightnessDiff(256, 256, true, 0, 0, 0);
  engine_.GetMainFlashBrightnessInfo(&predicted, &flashOnly);
  EXPECT_EQ(predicted, 65'535u);
}

TEST_F(FlashOnSensorS, FaceMeteringBlendsTheFaceAverageByTheFaceWeight) {
  engine_.PropertyWrite(262, 0xFFFFFFFF);
  engine_.SetMeteringMode(3);
  for (auto* record : {&engine_.flashOffRecord, &engine_.preflashRecord}) {
    record->update.EIT = 1'000'000;
    record->binningGain = 256;
  }
  // The unfiltered face result: AE average 0, target 1, scene average 2, scene target 3, face
  // average 4, face target 5, face weight 6. Words 2 and 3 must not be taken for the face.
  const uint32_t off[7] = {30, 0, 0, 50, 10, 0, 0};
  const uint32_t pre[7] = {40, 100, 0, 50, 20, 0, 205};
  std::copy(std::begin(off), std::end(off), engine_.flashOffRecord.fdaeResults);
  std::copy(std::begin(pre), std::end(pre), engine_.preflashRecord.fdaeResults);
  engine_.GetBrightnessDiff(256, 256, true, 0, 0, 0);
  // Weight 5 x 205 = 1,025, capped at 1,024: the face averages alone. Lux of 1 at 10^6 ticks is
  // 42 MHz x 32 x 472 / 10^11 = 6.34368: 63.44 off, 126.87 with the pre-flash, P = 126.87 + 0.5.
  uint32_t predicted = 0;
  uint32_t flashOnly = 0;
  engine_.GetMainFlashBrightnessInfo(&predicted, &flashOnly);
  EXPECT_EQ(predicted, 127u);
  // A flash share of 63 lux (above 20) takes the face target of 100 down to 0.7 of it.
  sAEMainFlashParams words{};
  engine_.GetMainFlashParams(&words);
  EXPECT_EQ(words.words[1], 70u);
}

// A frame whose sensor configuration changed since the flash-off store.
TEST(FlashRestore, IntoAnotherConfigurationBelowOneFlickerPeriodUsesWholeLines) {
  FlashProbe engine("AEDev00", nullptr);
  const sEITParams s = ae_test::SensorS();
  const sEITParams i = SensorI();
  engine.SetEITBoundaries(0, &s);
  engine.SetEITBoundaries(1, &i);
  engine.UpdateEITBoundaries(0);
  engine.SetInitialEIT(50'000);
  sFlashAEParams record{};
  engine.StoreAEParams(&record);
  engine.UpdateEITBoundaries(1);
  engine.RestoreAEParams(&record);
  // 50,000 ticks at 42 MHz are 28,571 at 24 MHz, below one 60 Hz period of 200,000: 44 lines of
  // 640 rather than no integration at all, and the gain makes up the rest.
  EXPECT_EQ(engine.currentUpdate.exposure, 28'160u);
  EXPECT_EQ(engine.currentUpdate.analogGain, 259);
  EXPECT_EQ(engine.currentUpdate.digitalGain, 256);
  EXPECT_EQ(engine.currentUpdate.vFrameSize, 1250u);
}

TEST(MainFlash, FlashPowerNeverGoesNegativeWhenTheAmbientAloneIsTooBright) {
  FlashProbe engine("AEDev00", nullptr);
  const sEITParams s = ae_test::SensorS();
  engine.SetEITBoundaries(0, &s);
  engine.UpdateEITBoundaries(0);
  sAEMainFlashParams words{};
  words.words[2] = 5;  // At least 5 lines of 1,120 ticks.
  engine.SetMainFlashParamsSet(&words);
  engine.SetInitialEIT(10'000);
  engine.StoreAEParamsWithPreflash();
  engine.predictedBrightness = 200;
  engine.flashOnlyBrightness = 40;
  sAEMetaData result{};
  engine.AdjustEITParams(&result, 64);
  EXPECT_EQ(result.exposure, 5'600u);
  EXPECT_EQ(result.flashPowerFraction, 1u);
  engine.flashOnlyBrightness = 0;
  engine.AdjustEITParams(&result, 64);
  EXPECT_EQ(result.flashPowerFraction, 0u);
}

TEST(FlashMetering, ABrightSceneAddsTheFlashShareToTheAmbient) {
  FlashProbe engine("AEDev00", nullptr);
  engine.PropertyWrite(262, 50);
  engine.flashOffRecord.luxMean = 10;
  engine.preflashRecord.luxMean = 100;
  // 100 x 256 + 256 - 160 = 25,696 for the pre-flash; the flash part (25,696 - 2,560) / 256.
  engine.GetBrightnessDiff(256, 256, true, 0, 0, 7);
  uint32_t predicted = 0;
  uint32_t flashOnly = 0;
  engine.GetMainFlashBrightnessInfo(&predicted, &flashOnly);
  EXPECT_EQ(predicted, 100u);
  EXPECT_EQ(flashOnly, 90u);
  // An invalid call keeps only the factors.
  engine.GetBrightnessDiff(512, 128, false, 0, 0, 0);
  engine.GetMainFlashBrightnessInfo(&predicted, &flashOnly);
  EXPECT_EQ(flashOnly, 90u);
}

/// Sensor I on channel 3, the infrared engine's frame.
class InfraredStep : public testing::Test {
 protected:
  void SetUp() override {
    const sEITParams i = SensorI();
    engine_->SetEITBoundaries(0, &i);
    engine_->UpdateEITBoundaries(0);
    // As the infrared filter installs it: one split a frame.
    engine_->SetOneFrameAEEnable(false);
  }
  /// One frame at `exposure` ticks whose tiles measure `brightness` (4 x the 8-bit mean).
  sAEMetaData Step(uint32_t exposure, double brightness) {
    sAEMetaData record{};
    record.exposure = exposure;
    record.analogGain = 256;
    record.digitalGain = 256;
    record.ispGain = 256;
    record.extraGain = 256;
    record.evMinusRatio = 256;
    record.vFrameSize = 1250;
    record.binningGain = 256;
    record.frameCounter = frame_;
    record.incomingCounter = frame_;
    record.cameraChannel = 3;
    record.projectorLimitUs = 5'000;
    record.firstFlag = 1;
    record.aeValid = 1;
    record.captureType = 1;
    AERecordSet(meta_.exposure, record);
    statistics_.Fill(brightness / 4);
    engine_->SetCurrentEITUpdateParam(&record);
    engine_->SetUpdateInEffectFrame(static_cast<uint16_t>(frame_));
    engine_->SetStats(&meta_, &statistics_.Header(), nullptr, nullptr, 0);
    engine_->Process(60u << 16, &meta_, nullptr, 0, false, false);
    sAEMetaDataIR result{};
    engine_->GetMetaData(&meta_, &result.record, nullptr, nullptr, nullptr);
    ++frame_;
    return result.record.core;
  }

  std::unique_ptr<CAEAFEIR> engine_ = std::make_unique<CAEAFEIR>("AEIR03", nullptr);
  ae_test::Statistics statistics_;
  sMetaData meta_{};
  uint32_t frame_ = 0;
};

TEST_F(InfraredStep, StepsTheIntegrationToTheTargetThenTheGainAtTheLimit) {
  EXPECT_EQ(engine_->GetTargetBrightness(), 48u);
  // 7,200 µs measuring 144, three times the target: 2,400 µs at unity, 57,600 ticks.
  sAEMetaData out = Step(172'800, 144);
  EXPECT_EQ(out.exposure, 57'600u);
  EXPECT_EQ(out.analogGain, 256);
  EXPECT_EQ(out.digitalGain, 256);
  EXPECT_EQ(out.vFrameSize, 1250u);
  EXPECT_EQ(out.status, 1118);
  EXPECT_EQ(engine_->InfraredRecord().nextIntegration, 2'400u);
  // With 20 ms allowed and a brightness of 4: 28,800 µs wanted, 20,000 µs at x1.44.
  const uint32_t longest = 20'000;
  engine_->SetMaxIntegrationTime(&longest);
  out = Step(57'600, 4);
  EXPECT_EQ(out.exposure, 480'000u);
  EXPECT_EQ(out.analogGain, 368);
  EXPECT_EQ(out.digitalGain, 256);
}

TEST_F(InfraredStep, TheRawHistogramLiesBehindTheChromaHistogramAndTheFirstSection) {
  // The data area after the tiles: chroma histogram (16,384 bytes), the 3,072-byte section, then
  // the raw histograms; every count of the first one in bin 77.
  constexpr uint32_t kArea = ae_test::Statistics::kTileOffset + 512 * sizeof(_TILE_Stat_Elem);
  constexpr uint32_t kRaw = kArea + 16'384 + 3'072;
  statistics_.block.resize(kRaw + 4 * 256 * sizeof(uint32_t));
  _FE_3A_Stats_Q8& header = statistics_.Header();
  header.miscAreaOffset = kArea;
  header.colorHistEnable = 1;
  header.hist0Enable = 1;
  header.hist1Enable = 1;
  const uint32_t count = 1'000;
  std::memcpy(statistics_.block.data() + kRaw + 77 * sizeof(uint32_t), &count, sizeof(count));
  static_cast<void>(Step(172'800, 144));
  EXPECT_EQ(engine_->InfraredRecord().histogramPercentile, 77);
}

/// The infrared engine on sensor I.
class InfraredSequence : public testing::Test {
 protected:
  void SetUp() override {
    const sEITParams i = SensorI();
    engine_.SetEITBoundaries(0, &i);
    engine_.UpdateEITBoundaries(0);
  }
  CAEAFEIR engine_{"AEIR03", nullptr};
  sAEMetaDataIR result_{};
  sMetaData meta_{};
};

TEST_F(InfraredSequence, PairsAlternateFloodAndProjectorFramesWithTheirKinds) {
  sAEBracketingParams params{};
  params.mode = kAEBracketingFloodProjectorPairs;
  params.count = 4;
  engine_.GetMetaDataBracketing(100'000, 0, 4, &params, &result_.record, nullptr, nullptr, &meta_,
                                nullptr, nullptr);
  ASSERT_EQ(result_.record.frameCount, 4);
  // Flood first in each pair; without a kind-table row the projector kinds are 5 (no face
  // farther than the near class).
  EXPECT_EQ(result_.infrared.frameKinds[0], 3u);
  EXPECT_EQ(result_.infrared.frameKinds[1], 5u);
  EXPECT_EQ(result_.infrared.frameKinds[2], 3u);
  EXPECT_EQ(result_.infrared.frameKinds[3], 5u);
  EXPECT_EQ(result_.record.records.sets.a[1].exposure, 70'560u);
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(result_.record.records.sets.a[k].bracketingMode, 11);
    EXPECT_EQ(result_.record.records.sets.a[k].status, 1118);
  }
  // The probe counter is recorded with each pair.
  EXPECT_EQ(result_.record.records.sets.a[0].infraredFlags[2], 0);
  EXPECT_EQ(result_.record.records.sets.a[2].infraredFlags[2], 1);
}

// The face-identification brackets as the channel controller fills them (0x3002, 0x3003 and
// 0x3004).
TEST_F(InfraredSequence, TheControllersProjectorBracketsGiveTheirKindsTimesAndOrder) {
  sAEMetaData frame{};
  frame.projectorLimitUs = 5'000;
  AERecordSet(meta_.exposure, frame);
  engine_.SetStats(&meta_, nullptr, nullptr, nullptr, 0);
  // Runs the record's bracket; answers its frame count.
  const auto run = [this](const controller::sAEBracketingRecord& record) {
    const sAEBracketingParams params = controller::AsAEBracketingParams(record);
    result_ = {};
    engine_.GetMetaDataBracketing(100'000, 0, record.frameCount, &params, &result_.record, nullptr,
                                  nullptr, &meta_, nullptr, nullptr);
    return result_.record.frameCount;
  };
  controller::sAEBracketingRecord manual{};
  manual.mode = kAEBracketingProjectorManual;
  manual.frameCount = 2;
  manual.exposures[0] = 2'000;  // µs: 48,000 ticks at 24 MHz.
  manual.gains[0] = 512;
  manual.frameWords[0] = 40'000;  // Extra time: (48,000 + 960,000) / 640 = 1,575 lines.
  manual.face.patterns[0] = controller::ProjectorPatternCode(0x1000);  // Flood: 3.
  manual.face.patterns[1] = controller::ProjectorPatternCode(1);       // 5.
  ASSERT_EQ(run(manual), 2);
  const EITUpdateParams* a = result_.record.records.sets.a;
  EXPECT_EQ(result_.infrared.frameKinds[0], 3u);
  EXPECT_EQ(result_.infrared.frameKinds[1], 5u);
  EXPECT_EQ(a[0].exposure, 48'000u);
  EXPECT_EQ(a[0].analogGain, 512);
  EXPECT_EQ(a[0].vFrameSize, 1'575u);
  EXPECT_EQ(a[1].exposure, 70'560u);  // The projector's 2.94 ms at unity.
  EXPECT_EQ(a[1].analogGain, 256);

  // Two pairs ordered by their own flags, kind rows 3 and 4: pair 0 (no pattern, even) takes
  // kind table 3's 7 and goes projector first; pair 1 (pattern 9) kind table 4's 4, flood first.
  controller::sAEBracketingRecord doublet{};
  doublet.mode = kAEBracketingFloodProjectorPairs;
  doublet.frameCount = 4;
  doublet.face.words[0] = 2;
  doublet.face.words[1] = 3;
  doublet.face.words[2] = 4;
  doublet.face.orders[0] = 1;
  doublet.face.probes[1] = 9;
  ASSERT_EQ(run(doublet), 4);
  const uint32_t kinds[] = {7, 3, 3, 4};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(result_.infrared.frameKinds[k], kinds[k]) << k;
  EXPECT_EQ(a[0].exposure, 70'560u);
  EXPECT_EQ(a[2].infraredFlags[1], 9);
  EXPECT_EQ(a[3].infraredFlags[1], 9);

  // The secret validation with the doublet and profile 3: the flood frame, then the projector
  // frame of kind table 3's row 3 (7); without the doublet that projector frame alone.
  controller::sAEBracketingRecord secret{};
  secret.mode = kAEBracketingSecretProbe;
  secret.frameCount = 2;
  secret.face.words[1] = 3;
  ASSERT_EQ(run(secret), 2);
  EXPECT_EQ(result_.infrared.frameKinds[0], 3u);
  EXPECT_EQ(result_.infrared.frameKinds[1], 7u);
  secret.frameCount = 1;
  ASSERT_EQ(run(secret), 1);
  EXPECT_EQ(result_.infrared.frameKinds[0], 7u);
}

TEST_F(InfraredSequence, PerFrameBracketCarriesEachFramesParameterRecord) {
  sAEBracketingParams params{};
  params.mode = kAEBracketingPerFrame;
  params.count = 2;
  params.lists.timeListA[0] = 2'000;  // µs: 48,000 ticks at 24 MHz.
  params.lists.gainListA[0] = 512;
  params.lists.timeListA[1] = 0;  // Below the minimum EIT of one line.
  params.lists.gainListA[1] = 256;
  for (uint32_t word = 0; word < 18; ++word) {
    params.frameParameters[0][word] = 0x100 + word;
    params.frameParameters[1][word] = 0x200 + word;
  }
  engine_.GetMetaDataBracketing(100'000, 0, 2, &params, &result_.record, nullptr, nullptr, &meta_,
                                nullptr, nullptr);
  ASSERT_EQ(result_.record.frameCount, 2);
  const EITUpdateParams* a = result_.record.records.sets.a;
  EXPECT_EQ(a[0].exposure, 48'000u);
  EXPECT_EQ(a[0].analogGain, 512);
  EXPECT_EQ(a[1].exposure, 640u);
  EXPECT_EQ(a[0].status, 606);
  EXPECT_EQ(a[1].status, 606);
  // Status 606 has the frame-block bit: the result_ carries the frame's 72-byte record.
  EXPECT_EQ(result_.infrared.frameBlock[0], 0x200u);
  EXPECT_EQ(result_.infrared.frameBlock[17], 0x211u);
}

TEST_F(InfraredSequence, ARepeatSequenceSetsEachFrameByItsKind) {
  // Count 3, option 7, kinds flood (3), projector (5), flood (0).
  sAEProjectorRepeatSequenceParams params{};
  const uint8_t head[4] = {3, 7, 0, 0};
  const uint32_t kinds[3] = {3, 5, 0};
  std::memcpy(&params, head, sizeof(head));
  std::memcpy(params.entries, kinds, sizeof(kinds));
  engine_.SetProjectorRepeatSequence(&params, &result_, &meta_, nullptr);
  EXPECT_EQ(result_.record.frameCount, 3);
  EXPECT_EQ(result_.record.core.status, 1118);
  EXPECT_EQ(result_.infrared.sequenceState, 1u);
  EXPECT_EQ(result_.infrared.option, 7);
  const EITUpdateParams* a = result_.record.records.sets.a;
  // The projector frame takes 2.94 ms at 24 MHz (70,560 ticks); floods at most 9 ms.
  EXPECT_EQ(a[1].exposure, 70'560u);
  EXPECT_LE(a[0].exposure, 216'000u);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(a[k].status, 1118) << k;
  EXPECT_EQ(result_.infrared.frameKinds[1], 5u);
}

TEST_F(InfraredSequence, SecretProbeNeedsOneOrTwoFrames) {
  sAEBracketingParams params{};
  params.mode = kAEBracketingSecretProbe;
  params.count = 3;
  engine_.GetMetaDataBracketing(100'000, 0, 3, &params, &result_.record, nullptr, nullptr, &meta_,
                                nullptr, nullptr);
  EXPECT_EQ(result_.record.frameCount, 0);
  params.count = 2;
  engine_.GetMetaDataBracketing(100'000, 0, 2, &params, &result_.record, nullptr, nullptr, &meta_,
                                nullptr, nullptr);
  ASSERT_EQ(result_.record.frameCount, 2);
  // The flood frame first, then the projector's 2.94 ms (70,560 ticks) at unity.
  EXPECT_EQ(result_.record.records.sets.a[1].exposure, 70'560u);
  EXPECT_EQ(result_.record.records.sets.a[1].analogGain, 256);
  EXPECT_EQ(result_.record.records.sets.a[0].status, 1118);
  EXPECT_EQ(result_.record.records.sets.a[1].lastFrame, 1);
}

}  // namespace
