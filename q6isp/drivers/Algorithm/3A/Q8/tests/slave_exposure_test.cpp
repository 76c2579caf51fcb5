#include "q6isp/drivers/Algorithm/3A/Q8/slave_exposure.h"

#include <gtest/gtest.h>

namespace q6isp::ae {
namespace {

constexpr uint32_t k60Hz = 60 << 16;
constexpr uint32_t kGainLimit = 61'440;

// Both sensors at 42 MHz with 1,050-tick lines of 25 µs: one 60 Hz flicker period is 350,000
// ticks, one frame of 1,250 lines 1,312,500 ticks.
SlaveSensorTiming Sensor(float sensitivity = 1.0f) {
  return {.sensitivity = sensitivity,
          .lineLength = 1'050,
          .clockRate = 42'000'000,
          .lineTime = 25.0f,
          .sifrOffset = 40};
}

MasterExposure Master(uint32_t exposure, uint16_t gain) {
  return {.frameLines = 1'250, .exposure = exposure, .analogGain = gain};
}

class SlaveExposureTest : public testing::Test {
 protected:
  SlaveExposureRules rules_{k60Hz, kGainLimit, 256};
  SlaveExposure slave_;
};

TEST_F(SlaveExposureTest, EqualSensorsKeepTheFrameRoundedDownToTheGranularity) {
  SlaveSensorTiming slave = Sensor();
  slave.granularity = 4;
  MasterExposure master = Master(700'000, 300);
  master.frameLines = 1'251;
  rules_.Follow(master, slave_, Sensor(), slave, 33'333, 4'096, false);
  EXPECT_EQ(slave_.frameLines, 1'248u);
  EXPECT_EQ(slave_.exposure, 700'000u);
  EXPECT_EQ(slave_.analogGain, 300);
  // A slave that starts later rounds up instead.
  slave.sync = true;
  rules_.Follow(master, slave_, Sensor(), slave, 33'333, 4'096, false);
  EXPECT_EQ(slave_.frameLines, 1'252u);
}

TEST_F(SlaveExposureTest, AMoreSensitiveSlaveTradesGainForTimeAndKeepsTheProduct) {
  // 1 ms at x2 on the master; a slave of twice the gain scale doubles its integration (below the
  // 8.2 ms limit of 344,400 ticks and one flicker period) and keeps x2: EIT 168,000 = 2 x 84,000.
  rules_.Follow(Master(42'000, 512), slave_, Sensor(), Sensor(2.0f), 33'333, 4'096, false);
  EXPECT_EQ(slave_.exposure, 84'000u);
  EXPECT_EQ(slave_.analogGain, 512);
  EXPECT_EQ(slave_.extraGain, 256u);
  EXPECT_EQ(slave_.eit, 168'000u);
}

TEST_F(SlaveExposureTest, GainBeyondTheCeilingGoesIntoTheExtraGainAndTheBudgetCutsIt) {
  // At 700,000 ticks (above 8.2 ms) the slave keeps the time; x2 of the ceiling is 122,880, so
  // the analogue gain stops at 61,440 and the extra gain carries x2.
  rules_.Follow(Master(700'000, kGainLimit), slave_, Sensor(), Sensor(2.0f), 100'000, 1'000'000,
                false);
  EXPECT_EQ(slave_.exposure, 700'000u);
  EXPECT_EQ(slave_.analogGain, kGainLimit);
  EXPECT_EQ(slave_.extraGain, 512u);
  EXPECT_EQ(slave_.eit, 336'000'000u);
  // A budget of 30,000 (x2 for the headroom in time, capped at the ratio 2) allows 60,000.
  rules_.Follow(Master(700'000, kGainLimit), slave_, Sensor(), Sensor(2.0f), 100'000, 30'000,
                false);
  EXPECT_EQ(slave_.analogGain, 60'000);
  EXPECT_EQ(slave_.extraGain, 256u);
}

TEST_F(SlaveExposureTest, LessThanUnityGainShortensTheIntegrationToWholeFlickerPeriods) {
  // x0.5 of gain 300 is 150: 700,000 x 150 / 256 = 410,156 ticks, lowered to one period of
  // 350,000, and the gain makes up for it: (105,000,000 with the low byte cleared) / 350,000.
  rules_.Follow(Master(700'000, 300), slave_, Sensor(), Sensor(0.5f), 33'333, 4'096, false);
  EXPECT_EQ(slave_.exposure, 350'000u);
  EXPECT_EQ(slave_.analogGain, 299);
  EXPECT_EQ(slave_.eit, 408'789u);
}

TEST_F(SlaveExposureTest, TheLongestIntegrationLeavesTheReadOutAndMargin) {
  SlaveSensorTiming slave = Sensor();
  slave.blankingLines = 10;
  slave.integrationMargin = 5'000;
  MasterExposure master = Master(1'400'000, 256);
  master.sifrOn = 1;
  // (1,250 - 40 - 10) lines x 1,050 - 5,000 = 1,255,000 ticks.
  rules_.Follow(master, slave_, Sensor(), slave, 40'000, 4'096, true);
  EXPECT_EQ(slave_.exposure, 1'255'000u);
  EXPECT_EQ(slave_.sifrRDOffset, 40u);
  EXPECT_EQ(slave_.sifrOn, 1u);
  // Without sifr and margin only the caller's 30 ms (1,260,000 ticks) limit it.
  master.sifrOn = 0;
  rules_.Follow(master, slave_, Sensor(), slave, 30'000, 4'096, false);
  EXPECT_EQ(slave_.exposure, 1'260'000u);
  EXPECT_EQ(slave_.sifrExposure, 0u);
  EXPECT_EQ(slave_.sifrRDOffset, 0u);
}

TEST_F(SlaveExposureTest, NothingChangesWithoutBothClocks) {
  SlaveSensorTiming invalid = Sensor();
  invalid.clockRate = 0;
  slave_.exposure = 123;
  rules_.Follow(Master(700'000, 300), slave_, Sensor(), invalid, 33'333, 4'096, false);
  EXPECT_EQ(slave_.exposure, 123u);
  EXPECT_EQ(rules_.MasterFrameLines(1'250, false, invalid, Sensor()), 1'250u);
}

TEST_F(SlaveExposureTest, ShortExposureFollowsEachRegion) {
  struct Case {
    uint32_t exposure;
    uint16_t gain;
    uint64_t max;
    uint32_t sifrExposure;
    uint16_t sifrGain;
  } cases[] = {
      // A quarter of 1,400,000 is one period exactly.
      {1'400'000, 256, 5'000'000, 350'000, 256},
      // A quarter of 2,000,000 rounds up to two periods, more than 500,000: one period, the gain
      // makes up 500,000 / 350,000; a 300,000 limit then raises the gain by 350 / 300.
      {1'000'000, 512, 5'000'000, 350'000, 365},
      {1'000'000, 512, 300'000, 300'000, 425},
      // Below a period, between half and a whole one: 0.714 x 300,000 + 0.286 x 75,000.
      {300'000, 256, 5'000'000, 235'714, 256},
      // Below half a period: the quarter itself.
      {100'000, 256, 5'000'000, 25'000, 256},
  };
  for (const Case& c : cases) {
    slave_.exposure = c.exposure;
    slave_.analogGain = c.gain;
    slave_.digitalGain = 300;
    EXPECT_EQ(rules_.FollowSifr(slave_, 0.25f, c.max, 350'000), c.sifrGain) << c.exposure;
    EXPECT_EQ(slave_.sifrExposure, c.sifrExposure) << c.exposure;
    EXPECT_EQ(slave_.sifrDigitalGain, 300);
  }
}

TEST_F(SlaveExposureTest, NoIntegrationOrNoMainsFrequencyKeepsTheGains) {
  // A master without integration: the budget is the sensitivity ratio's alone, not nothing, and
  // the gain stays the master's.
  rules_.Follow(Master(0, 300), slave_, Sensor(), Sensor(), 33'333, 4'096, false);
  EXPECT_EQ(slave_.exposure, 0u);
  EXPECT_EQ(slave_.analogGain, 300);
  EXPECT_EQ(slave_.extraGain, 256u);
  // Without a mains frequency the short exposure is a quarter of the main one, not rounded to
  // periods of nothing.
  slave_.exposure = 1'400'000;
  slave_.analogGain = 256;
  EXPECT_EQ(rules_.FollowSifr(slave_, 0.25f, 5'000'000, 0), 256);
  EXPECT_EQ(slave_.sifrExposure, 350'000u);
}

TEST_F(SlaveExposureTest, TheMasterFrameGrowsForTheSlavesFrameAndOffset) {
  SlaveSensorTiming master = Sensor();
  master.minFrameTime = 20'000;
  master.granularity = 16;
  master.sync = true;
  SlaveSensorTiming slave = Sensor();
  slave.minFrameTime = 40'000;
  slave.syncOffset = 1'000;
  // 41,000 / 25 = 1,640 lines, up to a multiple of 16.
  EXPECT_EQ(rules_.MasterFrameLines(1'250, false, master, slave), 1'648u);
  EXPECT_EQ(rules_.MasterFrameLines(2'000, false, master, slave), 2'000u);
}

TEST_F(SlaveExposureTest, ABracketFrameConvertsToTheSlavesClock) {
  SlaveSensorTiming slave = Sensor();
  slave.clockRate = 24'000'000;
  slave.lineTime = 26.0f;
  slave_.analogGain = 300;
  slave_.sifrExposure = 77;
  rules_.FollowBracketFrame(700'000, 0, 1'250, false, slave_, Sensor(), slave);
  EXPECT_EQ(slave_.exposure, 400'000u);
  EXPECT_EQ(slave_.sifrExposure, 77u);
  EXPECT_EQ(slave_.sifrRDOffset, 40u);
  EXPECT_EQ(slave_.eit, 468'750u);
  EXPECT_EQ(slave_.frameLines, 1'201u);  // 31,250 / 26
}

}  // namespace
}  // namespace q6isp::ae
