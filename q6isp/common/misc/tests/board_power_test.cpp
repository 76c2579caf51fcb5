// The boards' power data: request words by channel and rail, the rail-token lists the supplies
// hand out, and the power-up scripts as the boards give them.
#include <gtest/gtest.h>

#include "q6isp/common/misc/Q8/board_power_tables.h"

namespace {

using namespace board_power;

TEST(BoardPower, RequestWordsByChannelAndRail) {
  const struct {
    const uint32_t (&table)[6];
    bool photometer;
    unsigned long channel;
    ePowerRail rail;
    uint32_t request;
  } rows[] = {
      {kRailBitsZ7v, true, 2, kPowerRailPhotometer, 0x0200'0010},
      {kRailBitsZ7v, true, 0, kPowerRailAll, 0x0000'000D},
      {kRailBitsZ7v, true, 0, kPowerRailFocus, 0x0000'0004},
      {kRailBitsZ7v, true, 4, kPowerRailProjector, 0x0400'0008},
      {kRailBitsZ7v, true, 4, kPowerRailSensorAlt, 0x0400'0000},
      {kRailBitsZ7v, true, 5, kPowerRailAll, 0x0500'0000},
      {kRailBitsW905, true, 1, kPowerRailSensor, 0x0100'0000},
      {kRailBitsW905, true, 3, kPowerRailAll, 0x0300'0009},
      // T8Q masks rail 4 with the table word, which never has it.
      {kRailBitsT8Q, false, 0, kPowerRailPhotometer, 0x0000'0000},
      {kRailBitsT8Q, false, 2, kPowerRailSensor, 0x0200'0001},
      {kRailBitsT8Q, false, 0, static_cast<ePowerRail>(6), 0x0000'0000},
      {kRailBitsT8Q, false, 6, kPowerRailAll, 0x0600'0000},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(RailRequest(r.table, r.channel, r.rail, r.photometer), r.request)
        << r.channel << " " << r.rail;
  }
}

/// The {token, GPIO} pairs of a list up to its end.
std::vector<std::pair<uint32_t, uint32_t>> Pairs(const sPowerRailDescr* list) {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  for (; list->token != kRailTokenEnd; ++list) pairs.emplace_back(list->token & 0xF, list->gpio);
  return pairs;
}

TEST(BoardPower, RailListsNameTheBoardsGpios) {
  using P = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(Pairs(kZ7vWide), (P{{1, 11}, {2, 20}, {3, 51}, {4, 35}, {5, 19}}));
  EXPECT_EQ(Pairs(kZ7vFCAM), (P{{1, 13}, {2, 15}, {3, 32}, {5, 36}}));
  EXPECT_EQ(Pairs(kZ7vQuillon), (P{{2, 30}}));
  EXPECT_EQ(Pairs(kW905SWide), (P{{1, 5}, {2, 14}, {4, 26}, {5, 15}}));
  EXPECT_EQ(Pairs(kW905SWideBeforeEvt), (P{{1, 5}, {2, 14}, {3, 27}, {4, 26}, {5, 15}}));
  EXPECT_EQ(Pairs(kT8QWide), (P{{1, 0}, {2, 2}}));
  EXPECT_EQ(Pairs(kT8QWideAF), (P{{8, 8}}));
  EXPECT_EQ(Pairs(kT8QFCAM), (P{{1, 1}, {2, 3}}));
}

TEST(BoardPower, ScriptsSwitchWaitAndEnd) {
  ASSERT_EQ(kScriptZ7vTwoPmu.size(), 57u);
  ASSERT_EQ(kScriptZ7vOnePmu.size(), 41u);
  ASSERT_EQ(kScriptW905.size(), 37u);
  // Z7v two-PMU: 9 off, 10 off, 28 on, wait 1 ms.
  EXPECT_EQ(kScriptZ7vTwoPmu[0].target, 9);
  EXPECT_EQ(kScriptZ7vTwoPmu[0].value, 0);
  EXPECT_EQ(kScriptZ7vTwoPmu[0].command, kScriptGpioSet);
  EXPECT_EQ(kScriptZ7vTwoPmu[2].target, 28);
  EXPECT_EQ(kScriptZ7vTwoPmu[2].value, 1);
  EXPECT_EQ(kScriptZ7vTwoPmu[3].command, kScriptWaitMs);
  EXPECT_EQ(kScriptZ7vTwoPmu[3].value, 1);
  EXPECT_EQ(kScriptZ7vTwoPmu[55].target, 30);
  EXPECT_EQ(kScriptZ7vOnePmu[13].command, kScriptWaitMs);
  EXPECT_EQ(kScriptZ7vOnePmu[13].value, 7);
  EXPECT_EQ(kScriptW905[35].target, 23);
  for (const auto script : {kScriptZ7vTwoPmu, kScriptZ7vOnePmu, kScriptW905}) {
    EXPECT_EQ(script.back().command, kScriptEnd);
  }
}

}  // namespace
