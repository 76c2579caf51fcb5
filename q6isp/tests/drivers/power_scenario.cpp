// Board 174's GPIO expander, ISP pins and power supply through the driver test image's steps; the
// expander's model, the pins and the rails' timed log judge. BUCK0 codes are worked out by hand
// from 1440 mV + 7.5 mV a code; the supply's test board class is described in power_steps.cpp.
#include <string>
#include <string_view>

#include "q6isp/tests/drivers/drv_steps.h"
#include "q6isp/tests/drivers/drv_test_board.h"

namespace {

using testing::HasSubstr;
using namespace std::chrono_literals;

class Power : public drv_test::DriverScenario {
 protected:
  /// SetVoltage's write is queued: it is on the bus a few tens of microseconds later.
  double Buck0() {
    board.RunFor(std::chrono::milliseconds(1));
    return camera.expander().millivolts();
  }
};

constexpr uint16_t kSetupA = 0x1111, kSetupB = 0x1800, kGpio0 = 0x1113;

TEST_F(Power, TheExpanderWaitsForItsFirstAnswerThenSetsItselfUp) {
  camera.expander()[kGpio0] = 1;
  camera.expander().RefuseNextReads(3);
  Boot();
  EXPECT_EQ(Step("yivinit"), 0u);
  EXPECT_EQ(camera.expander()[kSetupA] & 0x2, 0) << "bit 1 cleared";
  EXPECT_EQ(camera.expander()[kSetupB] & 0x1, 1) << "bit 0 set";
  EXPECT_EQ(camera.expander()[kGpio0], 0) << "GPIO 0 driven low";
  EXPECT_FALSE(camera.expander().level());
  EXPECT_EQ(Step("yivset", 1), 0x101u);
  EXPECT_TRUE(camera.expander().level());
}

TEST_F(Power, AnExpanderThatNeverAnswersFailsInitialize) {
  camera.expander().RefuseNextReads(6);
  Boot();
  EXPECT_EQ(Step("yivinit"), 2u);
  EXPECT_THAT(log(), HasSubstr("GPIODrvYiv: Initialize Yiv fail to respons I2C command"));
}

TEST_F(Power, Buck0TakesTheCodeBelowTheVoltageAndRemembersItsLastOne) {
  Boot();
  ASSERT_EQ(Step("yivinit"), 0u);
  EXPECT_EQ(Step("yivvolt", 2500), 1u);
  EXPECT_DOUBLE_EQ(Buck0(), 1440 + 141 * 7.5);
  EXPECT_EQ(Step("yivout"), 24970u) << "141 * 75 / 10 + 1440 in integers";
  EXPECT_EQ(Step("yivvolt", 4000), 1u);
  EXPECT_DOUBLE_EQ(Buck0(), 1440 + 255 * 7.5);
  EXPECT_EQ(Step("yivvolt", 1000), 0u);
  EXPECT_THAT(log(), HasSubstr("GPIODrvYiv: SetVoltage 1000mV lower than BUCK0 min 1440mV"));
  EXPECT_DOUBLE_EQ(Buck0(), 1440);
  const size_t transactions = camera.i2c(3).log().size();
  EXPECT_EQ(Step("yivvolt", 1000), 1u) << "the same voltage again";
  EXPECT_EQ(camera.i2c(3).log().size(), transactions) << "nothing sent";
}

TEST_F(Power, TheIspPinsAreActiveLowBelowFour) {
  Boot();
  EXPECT_EQ(Step("ispset", 1, 1), 0x101u);
  EXPECT_EQ(board.bus().Read32(0x2'2BAE'4220) & 1, 0u);
  EXPECT_EQ(Step("ispset", 17, 0), 0x100u);
  EXPECT_EQ(board.bus().Read32(0x2'2BAE'8034), 0x40u);
  EXPECT_EQ(Step("ispset", 20, 1), 0x100u) << "no such pin: nothing touched";
}

constexpr uint64_t kPinWord0 = 0x2'2BAE'4200, kPinWord4 = 0x2'2BAE'8000, kPinWord5 = 0x2'2BAE'8004,
                   kPinWord17 = 0x2'2BAE'8034;
constexpr uint64_t kNotPowered = ~uint64_t{0};
/// Six time-code counts a microsecond.
constexpr uint64_t kCountsPerMs = 6000;

class PowerSupply : public Power {
 protected:
  void SetUp() override {
    Boot();
    ASSERT_EQ(Step("psunew"), 1u << 8 | 9u)
        << "eight reply semaphores and the ready one; the command pipe's lock";
  }
  /// When the rails' log first says `text`.
  rig::Time At(std::string_view text) {
    for (const auto& event : camera.power().log()) {
      if (event.text == text) return event.at;
    }
    ADD_FAILURE() << "never: " << text;
    return {};
  }
  /// The time code at a past moment.
  uint64_t TimeCodeAt(rig::Time at) {
    const auto ago = std::chrono::duration_cast<std::chrono::microseconds>(board.now() - at);
    return camera.time_code().Now() - static_cast<uint64_t>(ago.count()) * kCountsPerMs / 1000;
  }
  bool On(unsigned position, unsigned group = 5) { return Step("psuis", position, group) == 1; }
  /// Where `text` is in the log, npos when it is not.
  size_t Logged(std::string_view text) { return log().find(text); }
};

TEST_F(PowerSupply, TurningPositionZeroOnRunsItsScriptOnTheTaskAndStampsItsDevice) {
  ASSERT_EQ(Step("ispset", 0, 0), 0x100u) << "the clock pin starts high: low first, to see it";
  EXPECT_EQ(Step("psuon", 0, 5), 1u);
  EXPECT_EQ(Step("psuready"), 0u);
  const rig::Time t = At("channel 0 clock on");
  EXPECT_EQ(board.bus().Read32(kPinWord0) & 1, 0u) << "active low";
  EXPECT_EQ(board.bus().Read32(kPinWord4), 0x41u);
  EXPECT_EQ(camera.expander()[kGpio0], 1);
  EXPECT_NEAR(rig::InSeconds(At("channel 0 enable on") - t), 0.002, 0.0002);
  const rig::Time focus = At("focus supply on");
  EXPECT_GE(focus - t, 2900us) << "2 ms and 1 ms, each less at most 0.1 ms";
  EXPECT_LT(focus - t, 3500us);
  EXPECT_TRUE(On(0));
  const uint64_t stamped = Step("psutime", 0);
  EXPECT_GE(stamped, TimeCodeAt(focus)) << "stamped once the rails are on";
  EXPECT_LT(stamped, TimeCodeAt(focus) + kCountsPerMs / 2);
  EXPECT_EQ(Step("psutime", 1), kNotPowered);
}

TEST_F(PowerSupply, EachRailGroupHasItsFlagAndGroupFiveIsAllOfThem) {
  EXPECT_EQ(Step("psuon", 3, 0), 1u);
  EXPECT_FALSE(On(3, 5));
  EXPECT_TRUE(On(3, 0));
  EXPECT_FALSE(On(3, 1));
  EXPECT_EQ(Step("psuon", 3, 5), 1u);
  EXPECT_TRUE(On(3, 5));
  EXPECT_EQ(Step("psuoff", 3, 2), 1u);
  EXPECT_FALSE(On(3, 5));
  EXPECT_FALSE(On(3, 2));
  EXPECT_TRUE(On(3, 0));
  EXPECT_FALSE(On(2, 0)) << "another position";
}

TEST_F(PowerSupply, TurnOffSelRailSwitchesOffTheSelectedPositionsInAscendingOrder) {
  for (unsigned position = 0; position < 6; ++position) {
    ASSERT_EQ(Step("psuon", position, 5), 1u);
  }
  EXPECT_EQ(Step("psusel", 0x05, 6), 0u);
  const size_t first = Logged("PowerSupply: devices off 0x1\n");
  const size_t second = Logged("PowerSupply: devices off 0x2000004\n");
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(Logged("devices off 0x3000008"), std::string::npos);
  EXPECT_FALSE(On(0));
  EXPECT_FALSE(On(2));
  EXPECT_TRUE(On(1));
  EXPECT_EQ(Step("psutime", 0), kNotPowered);
  EXPECT_EQ(Step("psutime", 2), kNotPowered);
  EXPECT_NE(Step("psutime", 1), kNotPowered);
  EXPECT_FALSE(camera.power().on(camera.rails().channel0_clock));
  EXPECT_FALSE(camera.power().on(camera.rails().channel0_focus));

  EXPECT_EQ(Step("psusel", 0x37, 6), 0u);
  EXPECT_TRUE(On(3)) << "bit 3 is clear in 0x37";
  for (const unsigned position : {1u, 4u, 5u}) EXPECT_FALSE(On(position)) << position;
  EXPECT_EQ(Logged("devices off 0x3000008"), std::string::npos);
}

TEST_F(PowerSupply, AConnectivityRedirectPowersAnotherPosition) {
  struct Case {
    uint32_t word;
    int powered;  ///< -1: refused.
  };
  const Case cases[] = {
      {0x0D1A'C004, 4}, {0x0D1A'8004, 2},  // a marker bit missing
      {0, 2},           {0x0D1A'C006, -1}, {0x0D1A'CFFF, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    ASSERT_EQ(Step("psuall", 0), 0u);
    Step("redirect", 2, c.word);
    EXPECT_EQ(Step("psuon", 2, 5), c.powered < 0 ? 0u : 1u);
    EXPECT_EQ(Step("psuready"), 0u);
    for (unsigned position = 0; position < 6; ++position) {
      EXPECT_EQ(On(position), static_cast<int>(position) == c.powered) << position;
      EXPECT_EQ(Step("psutime", position) != kNotPowered, static_cast<int>(position) == c.powered)
          << position;
    }
  }
  EXPECT_NE(Logged("PowerSupply: TurnOnPower: no camera position 6 rail 5"), std::string::npos);
  EXPECT_NE(Logged("PowerSupply: TurnOnPower: no camera position 4095 rail 5"), std::string::npos);

  Step("redirect", 2, 0x0D1A'C004);
  ASSERT_EQ(Step("psuon", 2, 5), 1u);
  EXPECT_EQ(Step("psuoff", 2, 5), 1u) << "turning off keeps the position given";
  EXPECT_TRUE(On(4));
}

TEST_F(PowerSupply, PositionsGroupsAndDeviceBitsOutsideTheTablesAreRefused) {
  EXPECT_EQ(Step("psuon", 6, 5), 0u);
  EXPECT_EQ(Step("psuoff", 9, 0), 0u);
  EXPECT_EQ(Step("psuon", 0, 6), 0u);
  EXPECT_EQ(Step("psuis", 7, 0), 0u);
  EXPECT_EQ(Step("psutime", 32), kNotPowered);
  EXPECT_EQ(Step("psureg", 0, 5), 0u) << "a device registers for one group";
  EXPECT_EQ(Step("psureg", 6, 0), 0u);
  EXPECT_EQ(Step("psureg", 5, 4), 1u);
  EXPECT_NE(Logged("PowerSupply: TurnOnPower: no camera position 6 rail 5"), std::string::npos);
  EXPECT_NE(Logged("PowerSupply: TurnOnPower: no camera position 0 rail 6"), std::string::npos);
  EXPECT_NE(Logged("PowerSupply: GetPowerOnTimeCode: no device bit 32"), std::string::npos);
  EXPECT_EQ(camera.power().log().size(), 0u) << "nothing switched";
}

TEST_F(PowerSupply, ADeviceIsStampedWhenTheTaskHandlesItsCommandNotWhenItWasPosted) {
  const uint64_t posted = Step("psudev", 0x41, 1);
  EXPECT_EQ(Step("psuready"), 0u);
  EXPECT_GE(Step("psutime", 0), posted + 29 * kCountsPerMs / 10) << "after the 3 ms script";
  EXPECT_EQ(Step("psutime", 6), kNotPowered) << "bits 0-5 only";
  Step("psudev", 0x1, 0);
  EXPECT_EQ(Step("psuready"), 0u);
  EXPECT_EQ(Step("psutime", 0), kNotPowered);
  EXPECT_FALSE(On(0, 0)) << "device power leaves the rail flags";
}

TEST_F(PowerSupply, ResetForgetsEveryRailAndTimeCodeAndRunsTheBoardsSetUp) {
  ASSERT_EQ(Step("psuon", 0, 5), 1u);
  ASSERT_EQ(Step("psuon", 3, 2), 1u);
  EXPECT_EQ(Step("psuinit", 0), 0u);
  EXPECT_NE(Logged("PowerSupply: init 1\n"), std::string::npos);
  EXPECT_FALSE(On(0, 0));
  EXPECT_FALSE(On(3, 2));
  EXPECT_EQ(Step("psutime", 0), kNotPowered);
  EXPECT_EQ(Step("psutime", 3), kNotPowered);
  EXPECT_TRUE(camera.power().on(camera.rails().channel0_clock)) << "the base switches nothing";
  EXPECT_EQ(Step("psuinit", 1), 0u);
  EXPECT_NE(Logged("PowerSupply: init 0\n"), std::string::npos);
}

TEST_F(PowerSupply, AllRailsGoOnTogetherAndOffPositionByPosition) {
  EXPECT_EQ(Step("psuall", 1), 0u);
  EXPECT_EQ(Step("psuready"), 0u);
  for (unsigned position = 0; position < 6; ++position) EXPECT_TRUE(On(position)) << position;
  EXPECT_TRUE(camera.power().on(camera.rails().channel0_focus)) << "all device bits, the script";
  EXPECT_EQ(Step("psuall", 0), 0u);
  size_t at = 0;
  for (unsigned position = 0; position < 6; ++position) {
    char line[64];
    std::snprintf(line, sizeof line, "PowerSupply: devices off %#x\n",
                  1u << position | position << 24);
    const size_t found = log().find(line, at);
    ASSERT_NE(found, std::string::npos) << line;
    at = found;
    EXPECT_FALSE(On(position)) << position;
  }
}

TEST_F(PowerSupply, RailTokenListsFillTheFieldsTheyName) {
  enum Field : unsigned {
    kAvdd1,
    kAvdd2,
    kDvdd,
    kAux1,
    kAux2,
    kAf,
    kAux3,
    kAux4,
    kClock,
    kShutdown
  };
  constexpr unsigned kFocusOnly = 0, kRearWide = 1, kOdd = 2;
  struct Case {
    unsigned list;
    uint16_t fields[10];
  };
  const Case cases[] = {
      {kFocusOnly, {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 57, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF}},
      {kRearWide, {51, 35, 19, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 11, 20}},
      // The later aux 1 wins; the GPIO is cut to 16 bits before that.
      {kOdd, {0xFFFF, 0xFFFF, 0xFFFF, 6, 0xFFFF, 0xFFFF, 9, 10, 0xFFFF, 0xFFFF}},
  };
  for (const Case& c : cases) {
    for (unsigned field = 0; field < 10; ++field) {
      EXPECT_EQ(Step("railmap", c.list, 0, field), c.fields[field]) << c.list << " " << field;
    }
  }
  EXPECT_NE(Logged("Unsupported power rail token 12345678"), std::string::npos);
  EXPECT_EQ(Step("railmap", kFocusOnly, 1, kAvdd1), 0x7777u) << "unnamed fields keep the caller's";

  EXPECT_EQ(Step("railprob", 0, 0), 0u << 16 | 2u) << "clock on GPIO 0, shutdown on 2";
  EXPECT_EQ(Step("railprob", 0, 1), 2u);
  EXPECT_EQ(Step("railprob", 0, 2), 8u);
  EXPECT_EQ(Step("railprob", 0, 4), kNotPowered) << "no list";
  EXPECT_EQ(Step("railprob", 1, 0), kNotPowered);
}

TEST_F(PowerSupply, AForcedListSwitchesEveryRailItNamesAndSkipsUnknownTokens) {
  EXPECT_EQ(Step("railforc", 3, 1), 0u);
  EXPECT_EQ(board.bus().Read32(kPinWord17), 0x41u);
  EXPECT_EQ(board.bus().Read32(kPinWord5), 0x41u);
  EXPECT_NE(Logged("Unsupported power rail token aa550000"), std::string::npos);
  EXPECT_EQ(Step("railforc", 3, 0), 0u);
  EXPECT_EQ(board.bus().Read32(kPinWord17), 0x40u);
  EXPECT_EQ(board.bus().Read32(kPinWord5), 0x40u);
}

TEST_F(PowerSupply, ScriptsWaitSwitchAndWriteTheSensorControlBaseAndStopAtTheirEnd) {
  const uint64_t waited = Step("script", 0, 4);
  EXPECT_GE(waited, 900u) << "1 ms less 0.1 ms, whatever the target";
  EXPECT_LT(waited, 1500u);
  EXPECT_FALSE(camera.power().on(camera.rails().strobe_enable)) << "the end came first";

  EXPECT_EQ(Step("script", 1, 0), 0u);
  EXPECT_EQ(Logged("unknown script cmd"), std::string::npos) << "a count of 0 runs nothing";
  Step("script", 1, 4);
  EXPECT_NE(Logged("PowerSupply: unknown script cmd 5\n"), std::string::npos);
  EXPECT_TRUE(camera.power().on(camera.rails().strobe_enable)) << "and it goes on";

  Step("script", 2, 3);
  EXPECT_EQ(board.bus().Read32(0x2'2BAE'4000), 0x3Cu) << "both maps answer offset 0";
  EXPECT_NE(Logged("SystemConfigurator: GetDeviceSensorResetMap: Q8 support deprecated, use new "
                   "GPIODrv"),
            std::string::npos);
  EXPECT_NE(Logged("SystemConfigurator: GetDeviceSensorClockMap: Q8 support deprecated, use new "
                   "GPIODrv"),
            std::string::npos);
}

TEST_F(PowerSupply, TheBoardOperationsOfTheBaseAreNotSupported) {
  EXPECT_EQ(Step("psunone"), 0u);
  for (const char* operation : {"GetState", "GetBoardInfo", "MiscOutputSet", "MiscOutputParamGet",
                                "ManualConversionRead", "GetPowerRail"}) {
    EXPECT_NE(Logged(std::string("PowerSupply: ") + operation + " Not Supported\n"),
              std::string::npos)
        << operation;
  }
  EXPECT_EQ(Step("psumeas", 0), 0u);
  EXPECT_EQ(Step("psumeas", 0xFFFF'FFFF), 1u) << "the configurator's GPIO dump";
  EXPECT_NE(Logged("gpio 8: GPIODrvYiv pin 0 = 0"), std::string::npos);
  EXPECT_GT(Step("psuinfo"), 0u);
  const size_t base = Logged("  Class: CPowerSupply\n");
  const size_t board = Logged("  Class: CPowerSupplyPemberk\n");
  ASSERT_NE(base, std::string::npos);
  ASSERT_NE(board, std::string::npos);
  EXPECT_LT(base, board);
  EXPECT_NE(log().find("   cameraPowerBitEnable = 00000000\n", board), std::string::npos);
}

TEST_F(PowerSupply, ANinthWaitingSenderWaitsForAFreeReplySemaphore) {
  EXPECT_EQ(Step("senders"), 9u << 8 | 9u) << "all answered after their own command";
}

TEST_F(PowerSupply, DeletingTheSupplyRunsTheQueuedCommandsOnTheBoardClassFirst) {
  // The board class waits for nothing itself: its handlers must still be there for both.
  ASSERT_NE(Step("psudev", 1, 1), 0u);
  ASSERT_NE(Step("psudev", 1, 0), 0u);
  EXPECT_EQ(Step("psudel"), (1u << 8 | 9u) << 16 | 1u)
      << "the semaphores and the pipe's lock given back, no instance";
  EXPECT_LT(At("focus supply on"), At("focus supply off")) << "the script, then the board's off";
  EXPECT_FALSE(camera.power().on(camera.rails().channel0_focus));
  EXPECT_NE(Logged("PowerSupply: devices off 0x1\n"), std::string::npos);
}

TEST_F(PowerSupply, Arm64OnlyTheSupplysTaskLeavesAQuarterOfItsStack) {
  ASSERT_EQ(Step("psuon", 0, 5), 1u);
  ASSERT_EQ(Step("psusel", 0x3F, 6), 0u);
  ASSERT_EQ(Step("psuinit", 0), 0u);
  const std::string tasks = debug.Text(rig::DebugClient::Command::kTaskList);
  std::smatch row;
  ASSERT_TRUE(std::regex_search(tasks, row,
                                std::regex("(0x[0-9a-f]+) (0x[0-9a-f]+) \\| "
                                           "PowerSupplyDrvTask\n")))
      << tasks;
  const unsigned long size = std::stoul(row[1], nullptr, 16),
                      used = std::stoul(row[2], nullptr, 16);
  EXPECT_EQ(size, 6u * 3328) << "3,328 bytes asked, six times that given";
  EXPECT_LE(used * 4, size * 3) << used;
}

}  // namespace
