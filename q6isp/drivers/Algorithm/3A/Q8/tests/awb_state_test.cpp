// The engine base's state rules (schemes, lock, manual requests, calibration, properties) and its
// refusal of host counts beyond its tables.
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/tests/awb_fixture.h"

namespace {
using namespace q6isp;

/// The engine with its tables open to the test.
class Engine : public CAWBAFEQ8 {
 public:
  // Errors stay in the log at this level, and the refusal test below searches the captured text
  // for them.
  Engine() : CAWBAFEQ8("AWBBRGBDev", nullptr) { DbgLevelSet(vrn::kErrorLevel); }
  using CAWBAFE::dayProjPos;
  using CAWBAFE::manualColorCalGain;
  using CAWBAFE::postTintCount;
  using CAWBAFE::projPointCount;
  using CAWBAFE::projPos;
  using CAWBAFE::sceneHint;
  using CAWBAFE::sensorCalGain;
  using CAWBAFE::snowSceneProjPosX;
  using CAWBAFE::wbGain;
  using CAWBAFE::weightMapCount;
  using CAWBAFE::x2CCTCount;
};

// The reset looks at whether a scheme was ever set, not at which one: a fresh engine comes out in
// grey world, while one that had tap-to-WB comes out automatic rather than in tap-to-WB.
TEST(AWBState, SchemeFollowsWhetherOneWasEverSet) {
  Engine e;
  e.MinimalReset();
  EXPECT_EQ(e.GetScheme(), kAWBSchemeGrayworld);
  e.SetScheme(kAWBSchemeTapToWB);
  EXPECT_EQ(e.GetScheme(), kAWBSchemeTapToWB);
  e.MinimalReset();
  EXPECT_EQ(e.GetScheme(), kAWBSchemeAutomatic);
}

// Only the step from running to suspended copies the working gains into the manual ones. The
// repeated call finds 6000 in wbGain and must leave 5000 in place, or a host that suspends twice
// would shift the held colour.
TEST(AWBState, SuspendHoldsTheGainsOfItsFirstCall) {
  Engine e;
  e.wbGain[0] = 5000;
  e.Suspend(true);
  e.wbGain[0] = 6000;
  e.Suspend(true);
  EXPECT_EQ(e.ManualGain()[0], 5000);
  EXPECT_EQ(e.GetScheme(), kAWBSchemeManual);
  e.Suspend(false);
  EXPECT_EQ(e.GetScheme(), kAWBSchemeAutomatic);
}

TEST(AWBState, ManualRequestsTakeEffectOnlyWhileSuspended) {
  Engine e;
  e.MinimalReset();
  // The gain is stored at once even while the engine runs, but the scheme stays grey world and tag
  // 9 is not reported.
  e.SetManualWBGain(5000, 4096, 7000, 9);
  EXPECT_EQ(e.ManualGain()[0], 5000);
  EXPECT_EQ(e.GetScheme(), kAWBSchemeGrayworld);
  EXPECT_EQ(e.ManualGainTag(), CAWBAFE::kNoTag);
  e.Suspend(true);
  e.SetManualCCT(3000, 7);
  EXPECT_EQ(e.ManualMode(), 1u);
  EXPECT_EQ(e.ManualCCTTag(), 7u);
  // The latest request wins: mode 1 (temperature) gives way to mode 0 (gains), and the
  // temperature's tag is cleared so that only one request is reported as in force.
  e.SetManualWBGain(5000, 4096, 7000, 9);
  EXPECT_EQ(e.ManualMode(), 0u);
  EXPECT_EQ(e.ManualGainTag(), 9u);
  EXPECT_EQ(e.ManualCCTTag(), CAWBAFE::kNoTag);
}

// Each value is judged on its own, so one bad entry does not discard its neighbours. An accepted
// bias becomes its reciprocal with 16384 as unity: 2^28 / 15000 gives 17895 and 2^28 / 18000 gives
// 14913, while 30000 is replaced by 16384.
TEST(AWBState, CalibrationValuesOutOfRangeFallBackToUnity) {
  Engine e;
  e.SensorCalBiasSet(16384, 30000, 15000, 18000);
  EXPECT_EQ(e.sensorCalGain[0], 16384);
  EXPECT_EQ(e.sensorCalGain[1], 16384);
  EXPECT_EQ(e.sensorCalGain[2], (1u << 28) / 15000);
  EXPECT_EQ(e.sensorCalGain[3], (1u << 28) / 18000);
  // The manual gains are kept as given, without the reciprocal; 13925 falls outside the range and
  // 18842 inside it.
  e.SetManualColorCalGain(13925, 18842);
  EXPECT_EQ(e.manualColorCalGain[0], 16384);
  EXPECT_EQ(e.manualColorCalGain[1], 18842);
}

TEST(AWBState, PropertiesAndTheirReset) {
  Engine e;
  uint32_t value = 77;
  // An unknown id leaves the caller's variable untouched, hence the 77 set beforehand.
  e.PropertyRead(2000, &value);
  EXPECT_EQ(value, 77u);
  for (uint32_t id = 1024; id <= 1027; ++id) {
    // Any of the four acts as a flag: the 5 written reads back as 1.
    e.PropertyWrite(id, 5);
    e.PropertyRead(id, &value);
    EXPECT_EQ(value, 1u) << id;
  }
  // The reset clears 1024 but keeps 1025, so a host's setting of the latter outlives a restart.
  e.MinimalReset();
  e.PropertyRead(1024, &value);
  EXPECT_EQ(value, 0u);
  e.PropertyRead(1025, &value);
  EXPECT_EQ(value, 1u);
}

TEST(AWBState, DaylightPointsShareTheCountAndSceneHintsPackClassAndConfidence) {
  Engine e;
  std::vector<sAWBProjectionPoint> points(10, {100, 200});
  EXPECT_TRUE(e.SetDaylightProjectionPoint(10, points));
  // The daylight setter writes the same count that the ordinary projection points use, so the two
  // lists must be of equal length.
  EXPECT_EQ(e.projPointCount, 10u);
  EXPECT_EQ(e.dayProjPos[9].x, 100);
  e.SetSceneClassificationHint(true, false, {3, 1.0f});
  // The class goes in the high byte and the confidence, scaled to 0..255, in the low one: class 3
  // at 1.0 gives 768 + 255 = 1023.
  EXPECT_EQ(e.sceneHint[0], 3 * 256 + 255);
}

TEST(AWBState, HostCountsBeyondTheTablesAreRefusedWithAnError) {
  Engine e;
  awb_test::LogCapture log;
  std::vector<sAWBProjectionPoint> points(40, {1, 2});
  std::vector<sAWBX2CCTEntry> lut(9, {1, 2, 3});
  std::vector<sAWBPostTintEntry> tint(7);
  std::vector<sAWBSkinToWhiteEntry> skin(105);
  const uint32_t curve[9] = {};
  struct Case {
    const char* what;
    bool accepted;
  };
  // The setters run while this array is being initialised, so every refusal has happened and been
  // logged before the loop reads the results.
  const Case cases[] = {
      {"weight maps 0", e.SetHistogramWeight(0, {})},
      {"projection 31", e.SetProjectionPoint(31, points)},
      {"projection 30 from 20", e.SetProjectionPoint(30, std::span(points).first(20))},
      {"daylight 31", e.SetDaylightProjectionPoint(31, points)},
      {"x-to-CCT 9", e.SetHistogramXToCCTLut(9, lut)},
      {"post tint 7", e.SetPostTintParam(7, tint)},
      {"snow 7", e.SetSnowSceneProjectionPoint(7, points)},
      {"low-light curve 9", e.SetLowLightWPBlending(9, curve, curve)},
      {"strength curve 9", e.SetCCMStrengthTuningTable(9, curve, curve)},
      {"skin to white 105", e.SetSkinToWhiteLut(106, skin)},
      {"channel 6", e.SensorCalBiasChannelSet(6, 1, 1, 1, 1)},
  };
  for (const Case& c : cases) EXPECT_FALSE(c.accepted) << c.what;
  // A refused call must leave count and contents alone; these are the values the engine was
  // constructed with.
  EXPECT_EQ(e.projPointCount, 30u);
  EXPECT_EQ(e.projPos[0].x, 1977);
  EXPECT_EQ(e.x2CCTCount, 8u);
  EXPECT_EQ(e.postTintCount, 0u);
  EXPECT_EQ(e.weightMapCount, 6);
  EXPECT_EQ(e.snowSceneProjPosX[0], 1920);
  const std::string text = log.Take();
  EXPECT_NE(text.find("ERR: "), std::string::npos) << text;
  EXPECT_NE(text.find("SetProjectionPoint: 31 points refused"), std::string::npos) << text;
  // A list model of five entries changes nothing either.
  const sAWBListColorMatchingEntry list[5] = {};
  e.SetSlaveCameraListColorMatchingModel(5, list);
  EXPECT_NE(log.Take().find("SetSlaveCameraListColorMatchingModel: 5 entries refused"),
            std::string::npos);
  // A single model claiming five entries neither replaces the default nor reads past its four:
  // the default model still maps D's truth gains onto channel 1's module (8,461 and 6,287).
  sAWBColorMatchingModel model{};
  model.count = 5;
  e.SetSlaveCameraColorMatchingModel(&model);
  EXPECT_NE(log.Take().find("SetSlaveCameraColorMatchingModel: 5 entries refused"),
            std::string::npos);
  // By the default model, red is 7,761 + 9,301 x 56,417 / 4,096 - 6,461 x 317 / 4,096, about
  // 135,370, and a sixteenth of that is 8,461.
  const uint32_t truth[3] = {9301, 4096, 6461};
  float slave[3];
  e.calculateSlaveCameraWBGain(truth, slave, 74049);
  EXPECT_NEAR(slave[0], 8461, 8461 * 0.005);
  EXPECT_NEAR(slave[2], 6287, 6287 * 0.005);
}

TEST(AWBState, FewerThanThreeLuxNodesSkipTheBandsBelowTheTop) {
  Engine e;
  std::vector<sAWBHistogramWeightEntry> maps(2);
  // Both maps are flat and equal, so any blend of them is flat too and the white point rests on
  // the statistics alone.
  for (auto& m : maps) std::fill_n(m.map, 1024, uint8_t{1});
  maps[0].lux = 10;
  maps[1].lux = 1000;
  // Stops the test here, since otherwise the frames would run on the default maps and prove
  // nothing about two nodes.
  ASSERT_TRUE(e.SetHistogramWeight(2, maps));
  awb_test::StatsFrame stats;
  // 400 lux lies between the two nodes, 10 and 1000.
  auto meta = awb_test::Frame(400);
  // The scheme is set before the reset because a reset without one would leave the engine in grey
  // world.
  e.SetScheme(kAWBSchemeAutomatic);
  e.MinimalReset();
  for (int i = 0; i < 20; ++i) {
    stats.Light(awb_test::kWarm);
    e.SetStats(stats.Block(), nullptr);
    e.Process(meta.get());
  }
  EXPECT_NEAR(e.CurrentWP().x, 16.5, 0.01);
}

}  // namespace

namespace {

/// The prior map that a steady frame at `lux` leaves in use, after start-up.
uint8_t PriorAt(uint16_t lux) {
  Engine e;
  std::vector<sAWBHistogramWeightEntry> maps(6);
  const int16_t nodes[6] = {1, 60, 400, 1500, 6400, 20000};
  for (int k = 0; k < 6; ++k) {
    maps[k].lux = nodes[k];
    // Each map holds one value, 10 to 60, so a single cell of the result tells which map was taken
    // or how two were mixed.
    std::fill_n(maps[k].map, 1024, uint8_t(10 * (k + 1)));
  }
  // EXPECT rather than ASSERT, because gtest's fatal assertions return without a value and this
  // function returns one.
  EXPECT_TRUE(e.SetHistogramWeight(6, maps));
  e.SetScheme(kAWBSchemeAutomatic);
  e.MinimalReset();
  awb_test::StatsFrame stats;
  auto meta = awb_test::Frame(lux);
  for (int i = 0; i < 20; ++i) {
    stats.Light(awb_test::kWarm);
    e.SetStats(stats.Block(), nullptr);
    e.Process(meta.get());
  }
  return e.WorkingWeightMap()[0];
}

TEST(AWBPriorMap, LuxAtANodeTakesThatNodesMapAndBetweenNodesBlends) {
  EXPECT_EQ(PriorAt(0), 10);      // below the first node: map 0
  EXPECT_EQ(PriorAt(400), 30);    // exactly at node 2: the upper map of the pair
  EXPECT_EQ(PriorAt(950), 35);    // half way from 400 to 1500: (30 + 40) / 2
  EXPECT_EQ(PriorAt(30000), 60);  // above the last node: the last map
}

}  // namespace
