// The board selection and the Z7v, W905, T8Q and default tables, against the boards' own rows.
#include "q6isp/common/misc/Q8/board_tables.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/common/misc/Q8/gpio_tables.h"
#include "q6isp/common/misc/Q8/position_probe_lists.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/tests/support/thread_log.h"

namespace {

using board_tables::sBoardIdentity;

constexpr int32_t kNone = board_tables::kNoBootArg;

struct SelectionCase {
  sBoardIdentity id;
  const char* table;  ///< Null: none chosen.
  size_t channels;
  size_t groups;
};

TEST(BoardTables, SelectsTheFirstMatchingRow) {
  const SelectionCase cases[] = {
      // W905 tests bit 20 of the test word alone.
      {{175, 0x10'0000, kNone, kNone}, "development card 1", 6, 2},
      {{175, 0x10'0001, kNone, 3}, "development card 1", 6, 2},
      {{175, 0, 1, 8}, "development card 1", 6, 2},
      {{175, 0, 1, kNone}, "P1", 6, 2},
      {{175, 0, 2, kNone}, "P2", 6, 2},
      {{175, 0, 3, kNone}, "EVT+", 6, 2},
      {{175, 0, kNone, 5}, "development card 2", 6, 2},
      {{175, 0, kNone, 0}, nullptr, 0, 0},
      // Z7v wants the whole test word equal to 0x100000.
      {{172, 0x10'0000, kNone, kNone}, "development card 3", 6, 2},
      {{173, 0x10'0001, kNone, kNone}, "EVT+", 6, 2},
      {{172, 0, 1, 6}, "development card 3", 6, 2},
      {{172, 0, 1, 10}, "development card 2", 6, 2},
      {{172, 0, 1, kNone}, "P1", 6, 2},
      {{172, 0, 2, kNone}, "P2", 6, 2},
      {{172, 0, 7, 4}, "development card 4", 6, 2},
      {{172, 0, kNone, 2}, nullptr, 0, 0},
      {{174, 0x10'0000, 1, 2}, "T8Q", 6, 2},
      {{224, 0, kNone, kNone}, "default", 4, 1},
      {{99, kNone, kNone, kNone}, "default", 4, 1},
  };
  for (const SelectionCase& c : cases) {
    const auto selection = board_tables::Select(c.id);
    const std::string where = std::to_string(c.id.board) + " card " + std::to_string(c.id.card);
    if (c.table == nullptr) {
      EXPECT_EQ(selection.name, nullptr) << where;
    } else {
      ASSERT_NE(selection.name, nullptr) << where;
      EXPECT_STREQ(selection.name, c.table) << where;
    }
    EXPECT_EQ(selection.channels.size(), c.channels) << where;
    EXPECT_EQ(selection.groups.size(), c.groups) << where;
  }
}

TEST(BoardTables, LogsTheArgumentsAndTheWarnings) {
  thread_log::ClearLog();
  (void)board_tables::Select({175, 0, kNone, 0});
  (void)board_tables::Select({172, 0, kNone, 5});
  EXPECT_EQ(
      thread_log::LinesWith("ChannelMappingInit: testECCvar 0 boardRev 0xffffffff opticalBdId"), 2);
  EXPECT_EQ(thread_log::LinesWith("opticalBdId 0x5"), 1);
  EXPECT_EQ(thread_log::LinesWith("ChannelMappingInit: Warning: BRINGUP optical card support "
                                  "deprecated"),
            1);
  EXPECT_EQ(thread_log::LinesWith("ChannelMappingInit: Warning: No optical card connected, load "
                                  "POR"),
            1);
}

const sChannelConnectivity& Channel(const board_tables::sBoardSelection& s, size_t channel) {
  return s.channels[channel].connectivity;
}

TEST(BoardTables, Z7vTablesDifferFromP1AsTheBoardsChanged) {
  const auto p1 = board_tables::Select({172, 0, 1, kNone});
  const auto p2 = board_tables::Select({172, 0, 2, kNone});
  const auto evt = board_tables::Select({172, 0, 3, kNone});
  const auto card2 = board_tables::Select({172, 0, kNone, 10});
  const auto card3 = board_tables::Select({172, 0, kNone, 6});
  // P1 row by row where it names its neighbours.
  EXPECT_STREQ(Channel(p1, 0).name, "BackWide");
  EXPECT_EQ(Channel(p1, 0).lpdpLinks[0], 2);
  EXPECT_EQ(Channel(p1, 0).lpdpLinks[2], 3);
  EXPECT_EQ(Channel(p1, 0).lpdpLinks[3], -1);
  EXPECT_EQ(Channel(p1, 0).linkRate, 7'900'000'000u);
  EXPECT_EQ(Channel(p1, 0).probeList, _sensorArrayZ7vWide);
  EXPECT_EQ(Channel(p1, 3).strobeABus, 11);
  EXPECT_EQ(Channel(p1, 5).probeList, _sensorArrayZ7vTolvane);
  EXPECT_EQ(Channel(p1, 5).hsLevel, 350);
  for (size_t ch = 0; ch < 6; ++ch) {
    EXPECT_EQ(p1.channels[ch].channel, static_cast<int32_t>(ch));
    EXPECT_EQ(Channel(p1, ch).linkFlag, 0);
    EXPECT_EQ(Channel(p1, ch).reserved0[4], -1);
    EXPECT_EQ(Channel(p1, ch).powerRedirect, 0u);
  }
  // P2.
  EXPECT_EQ(Channel(p2, 1).sensorBus, 6);
  EXPECT_EQ(Channel(p2, 1).focusBus, 6);
  EXPECT_EQ(Channel(p2, 1).hsLevel, 300);
  EXPECT_EQ(Channel(p2, 2).sensorBus, 2);
  EXPECT_EQ(Channel(p2, 3).strobeABus, 0);
  EXPECT_EQ(Channel(p2, 5).sensorBus, -1);
  EXPECT_EQ(Channel(p2, 0).sensorBus, 4);
  // EVT+: as P2, and the first training word 3 on channels 1, 2 and 4.
  EXPECT_EQ(Channel(evt, 1).training[0], 3);
  EXPECT_EQ(Channel(evt, 1).training[2], 12);
  EXPECT_EQ(Channel(evt, 2).training[0], 3);
  EXPECT_EQ(Channel(evt, 4).training[0], 3);
  EXPECT_EQ(Channel(evt, 0).training[0], 1);
  EXPECT_EQ(Channel(evt, 5).sensorBus, -1);
  // Development card 2.
  EXPECT_EQ(Channel(card2, 0).training[2], 13);
  EXPECT_EQ(Channel(card2, 2).training[2], 14);
  EXPECT_EQ(Channel(card2, 0).linkWord, 6);
  EXPECT_EQ(Channel(card2, 1).lpdpLinks[0], 11);
  EXPECT_EQ(Channel(card2, 1).lpdpLinks[2], 9);
  EXPECT_EQ(Channel(card2, 1).linkWord, 7);
  EXPECT_EQ(Channel(card2, 3).strobeBBus, -1);
  EXPECT_EQ(Channel(card2, 3).probeList, _sensorArray);
  EXPECT_EQ(Channel(card2, 5).strobeABus, 9);
  EXPECT_EQ(Channel(card2, 5).sif, 4);
  EXPECT_EQ(Channel(card2, 5).units[3], 2);
  EXPECT_EQ(Channel(card2, 5).linkWord, 0);
  EXPECT_EQ(Channel(card2, 5).hsLevel, 300);
  // Development card 3.
  EXPECT_EQ(Channel(card3, 5).units[3], 0);
  EXPECT_EQ(Channel(card3, 5).units[4], 1);
  EXPECT_EQ(Channel(card3, 4).training[2], 13);
  // Groups: channels 0, 1, 4 and 2, 3, masters unset.
  ASSERT_EQ(p1.groups.size(), 2u);
  EXPECT_EQ(p1.groups[0].count, 3u);
  EXPECT_EQ(p1.groups[0].members[2], 4u);
  EXPECT_EQ(p1.groups[1].members[1], 3u);
  EXPECT_EQ(p1.groups[0].master, -1);
  EXPECT_EQ(p1.groups[0].master3A, -1);
}

TEST(BoardTables, W905TablesDifferFromP1AsTheBoardsChanged) {
  const auto p1 = board_tables::Select({175, 0, 1, kNone});
  const auto p2 = board_tables::Select({175, 0, 2, kNone});
  const auto evt = board_tables::Select({175, 0, 4, kNone});
  const auto card1 = board_tables::Select({175, 0x10'0000, kNone, kNone});
  const auto card2 = board_tables::Select({175, 0, kNone, 3});
  EXPECT_EQ(Channel(p1, 0).lpdpLinks[0], 9);
  EXPECT_EQ(Channel(p1, 0).hsLevel, 450);
  EXPECT_EQ(Channel(p1, 1).probeList, _sensorArray);
  EXPECT_EQ(Channel(p1, 5).mipi, 1);
  EXPECT_EQ(Channel(p1, 5).probeList, _sensorArrayZ7vTolvane);
  EXPECT_EQ(Channel(p2, 0).lpdpLinks[0], 7);
  EXPECT_EQ(Channel(p2, 0).lpdpLinks[2], 9);
  EXPECT_EQ(Channel(p2, 0).hsLevel, 300);
  EXPECT_EQ(Channel(p2, 2).hsLevel, 300);
  EXPECT_EQ(Channel(evt, 2).training[0], 3);
  EXPECT_EQ(Channel(evt, 4).training[0], 3);
  EXPECT_EQ(Channel(evt, 0).lpdpLinks[0], 7);
  EXPECT_EQ(Channel(card1, 1).training[2], 13);
  EXPECT_EQ(Channel(card1, 2).training[2], 14);
  EXPECT_EQ(Channel(card1, 3).probeList, _sensorArray);
  EXPECT_EQ(Channel(card1, 0).lpdpLinks[0], 9);
  EXPECT_EQ(Channel(card2, 0).lpdpLinks[0], 7);
  EXPECT_EQ(Channel(card2, 3).probeList, _sensorArray);
  EXPECT_EQ(p1.groups[0].count, 2u);
  EXPECT_EQ(p1.groups[0].members[1], 4u);
}

TEST(BoardTables, T8QAndDefaultTables) {
  const auto t8q = board_tables::Select({174, 0, kNone, kNone});
  EXPECT_EQ(Channel(t8q, 0).sensorBus, 0);
  EXPECT_EQ(Channel(t8q, 0).units[4], 1);
  EXPECT_EQ(Channel(t8q, 0).aux, 11);
  EXPECT_EQ(Channel(t8q, 0).probeList, _sensorArrayT8QWide);
  EXPECT_EQ(Channel(t8q, 2).sif, 3);
  EXPECT_EQ(Channel(t8q, 2).hsLevel, 450);
  EXPECT_EQ(Channel(t8q, 2).training[0], 3);
  EXPECT_EQ(Channel(t8q, 3).probeList, nullptr);
  const auto defaults = board_tables::Select({224, 0, kNone, kNone});
  EXPECT_STREQ(Channel(defaults, 0).name, "");
  EXPECT_EQ(Channel(defaults, 0).reserved0[1], 0);
  EXPECT_EQ(Channel(defaults, 2).reserved0[2], 2);
  EXPECT_EQ(Channel(defaults, 1).lpdpLinks[2], -1);
  EXPECT_EQ(Channel(defaults, 1).lpdpLinks[6], 0);
  EXPECT_EQ(Channel(defaults, 1).linkWord, 3);
  EXPECT_EQ(Channel(defaults, 0).hsLevel, 300);
  EXPECT_EQ(Channel(defaults, 3).hsLevel, 0);
  EXPECT_EQ(defaults.groups[0].count, 2u);
}

TEST(BoardTables, BusesAndLimitsByBoard) {
  // SPMI bus 1 only in Z7v's two-PMU configurations.
  EXPECT_TRUE(board_tables::SpmiBusUsed({172, 0, 1, kNone}, 1));
  EXPECT_FALSE(board_tables::SpmiBusUsed({172, 0, 2, kNone}, 1));
  EXPECT_TRUE(board_tables::SpmiBusUsed({172, 0, 2, kNone}, 0));
  EXPECT_TRUE(board_tables::SpmiBusUsed({173, 0, kNone, 10}, 1));
  EXPECT_FALSE(board_tables::SpmiBusUsed({175, 0x10'0000, 1, kNone}, 1));
  EXPECT_TRUE(board_tables::SpmiBusUsed({175, 0, kNone, kNone}, 0));
  EXPECT_FALSE(board_tables::SpmiBusUsed({174, 0, kNone, kNone}, 0));
  EXPECT_EQ(board_tables::SmbDeviceMask({172, 0, 1, kNone}), (1u << 5) | (1u << 10));
  EXPECT_EQ(board_tables::SmbDeviceMask({172, 0, 3, kNone}), 1u << 5);
  EXPECT_EQ(board_tables::SmbDeviceMask({175, 0, 1, kNone}), 1u << 5);
  EXPECT_EQ(board_tables::SmbDeviceMask({174, 0, 1, kNone}), 1u << 3);
  EXPECT_EQ(board_tables::SmbDeviceMask({224, 0, 1, kNone}), 0u);
  // W905's entry-27 configurations.
  EXPECT_TRUE(board_tables::IsW905SWideBeforeEvt({175, 0, 2, kNone}));
  EXPECT_TRUE(board_tables::IsW905SWideBeforeEvt({175, 0, 9, 1}));
  EXPECT_FALSE(board_tables::IsW905SWideBeforeEvt({175, 0, 3, kNone}));
  EXPECT_FALSE(board_tables::IsW905SWideBeforeEvt({175, 0, 1, 5}));

  sSMBSetupRegs regs{};
  ASSERT_TRUE(board_tables::SmbRegisterMap(174, 1, &regs));
  EXPECT_EQ(regs.speed, 400'000u);
  EXPECT_EQ(regs.setup2, 0x433333A9u);
  EXPECT_EQ(regs.setup, 0x44330000u);
  ASSERT_TRUE(board_tables::SmbRegisterMap(174, 3, &regs));
  EXPECT_EQ(regs.speed, 1'000'000u);
  EXPECT_EQ(regs.timing, 0x30030020u);
  ASSERT_TRUE(board_tables::SmbRegisterMap(224, 0, &regs));
  EXPECT_EQ(regs.speed, 400'000u);
  EXPECT_EQ(regs.setup2, 0x31332009u);
  ASSERT_TRUE(board_tables::SmbRegisterMap(172, 2, &regs));
  EXPECT_EQ(regs.speed, 1'000'000u);
  EXPECT_FALSE(board_tables::SmbRegisterMap(174, 4, &regs));
  EXPECT_EQ(board_tables::StrobeNTCVoltage(174), 400u);
  EXPECT_EQ(board_tables::StrobeNTCVoltage(175), 450u);
  EXPECT_EQ(board_tables::StrobeIVFMVoltage(174), 3100u);
  EXPECT_EQ(board_tables::StrobeIVFMVoltage(172), 2900u);
}

/// A configurator's copies of the chosen tables, as ChannelMappingInit makes them.
struct Copies {
  explicit Copies(const board_tables::sBoardSelection& s)
      : channels(s.channels.begin(), s.channels.end()), groups(s.groups.begin(), s.groups.end()) {
    board_tables::AssignGroups(channels, groups);
  }
  const sChannelConnectivity* Connectivity(unsigned long channel) {
    return board_tables::ConnectivityOf(channels, channel);
  }
  sMultiChannelGroup* Group(unsigned long channel) {
    return board_tables::GroupOf(channels, groups, channel);
  }
  std::vector<sVirtualChannel> channels;
  std::vector<sMultiChannelGroup> groups;
};

TEST(BoardTables, AChannelPastTheBoardsRecordsIsNotConnected) {
  // The default board has four records for six channels; a "BRINGUP" card has none.
  Copies defaults(board_tables::Select({224, 0, kNone, kNone}));
  EXPECT_NE(defaults.Connectivity(3), nullptr);
  EXPECT_EQ(defaults.Connectivity(4), nullptr);
  EXPECT_EQ(defaults.Connectivity(5), nullptr);
  EXPECT_EQ(defaults.Group(4), nullptr);
  Copies bringup(board_tables::Select({175, 0, kNone, 0}));
  for (unsigned long channel = 0; channel < 6; ++channel) {
    EXPECT_EQ(bringup.Connectivity(channel), nullptr) << channel;
    EXPECT_EQ(bringup.Group(channel), nullptr) << channel;
  }
}

TEST(BoardTables, GroupsAreAssignedToTheirMembers) {
  Copies z7v(board_tables::Select({172, 0, 1, kNone}));
  const int32_t expected[6] = {0, 0, 1, 1, 0, -1};
  for (size_t ch = 0; ch < 6; ++ch) EXPECT_EQ(z7v.channels[ch].group, expected[ch]) << ch;
  // A master set through one member is every member's.
  z7v.Group(0)->master = 4;
  EXPECT_EQ(z7v.Group(1)->master, 4);
  EXPECT_EQ(z7v.Group(4)->master, 4);
  EXPECT_EQ(z7v.Group(2)->master, -1);
  EXPECT_EQ(z7v.Group(5), nullptr);
  Copies w905(board_tables::Select({175, 0, 1, kNone}));
  EXPECT_EQ(w905.channels[1].group, -1);
  EXPECT_EQ(w905.channels[4].group, 0);
}

TEST(GpioTables, TheBoardsTablesAndW905sEntry27) {
  using namespace gpio_tables;
  EXPECT_STREQ(kZ7vTwoPmu[39].name, "Z7v_CLK_CAM_PMU2_TO_TELE");
  EXPECT_EQ(kZ7vTwoPmu[39].pin, 0);
  EXPECT_EQ(kZ7vOnePmu[39].pin, 2) << "moved to PMU1";
  EXPECT_NE(kZ7vOnePmu[39].driver, kZ7vTwoPmu[39].driver);
  EXPECT_EQ(kZ7vOnePmu[40].driver, nullptr);
  EXPECT_EQ(kZ7vOnePmu[40].pin, kNotConnectedPin);
  EXPECT_EQ(kZ7vTwoPmu[58].driver, nullptr);
  EXPECT_EQ(kZ7vOnePmu[58].pin, 4);
  EXPECT_STREQ(kT8Q[8].name, "T8Q_PP_CAM_VCM_PVDD_WIDE");
  EXPECT_EQ(kT8Q[7].pin, 17);
  // Entry 27 is not connected in the image and is connected to the PMU's pin 23 at start-up.
  EXPECT_EQ(gW905[kW905SWideAvdd1].driver, nullptr);
  EXPECT_EQ(gW905[kW905SWideAvdd1].pin, kNotConnectedPin);
  ConnectW905SWideAvdd1();
  EXPECT_EQ(gW905[kW905SWideAvdd1].driver, gW905[26].driver);
  EXPECT_EQ(gW905[kW905SWideAvdd1].pin, 23);
  EXPECT_STREQ(gW905[kW905SWideAvdd1].name, "W905_PMU1_PP2V85_SWIDE_AVDD1");
}

}  // namespace
