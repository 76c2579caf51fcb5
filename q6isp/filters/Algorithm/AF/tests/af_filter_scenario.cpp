// The focus filter's commands and properties as the channel controller uses them, through the
// harness on the graph's focus filter: what each property stores and answers, the boards that the
// new-statistics switch reaches, and commands parked until the next frame trigger.
#include <string>

#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"

namespace {

class FocusFilterCommands : public focus_test::FocusScenario {
 protected:
  explicit FocusFilterCommands(uint32_t board = rig::CameraBoard::kPlatformId)
      : FocusScenario(board) {}

  void MakeFilter() {
    Boot();
    ASSERT_NE(Step("mkfocus", 1) & focus_test::made::kAF, 0u);
  }
  uint64_t Write(uint32_t id, uint32_t value) { return Step("afprop", 0, id, value); }
  uint64_t Read(uint32_t id, uint32_t before = 0x5A5A5A5A) { return Step("afread", 0, id, before); }
};

TEST_F(FocusFilterCommands, PropertiesStoreAndAnswerAsTheTableSays) {
  MakeFilter();
  // Continuous focus: 1 on, 5 keeps the flags, 0 off, 5 keeps it off.
  EXPECT_EQ(Write(0x701, 1), 0u);
  EXPECT_EQ(Read(0x701), 1u);
  Write(0x701, 5);
  EXPECT_EQ(Read(0x701), 1u);
  Write(0x701, 0);
  Write(0x701, 5);
  EXPECT_EQ(Read(0x701), 0u);
  // The phase-detection switch reads the per-frame state, which no frame has set.
  Write(0x703, 1);
  EXPECT_EQ(Read(0x703), 0u);
  // 16-bit signed parameters read back sign-extended.
  Write(0x70D, 0xFFFF);
  EXPECT_EQ(Read(0x70D), 0xFFFFFFFFu);
  Write(0x702, 7);
  EXPECT_EQ(Read(0x702), 7u);
  // Write-only ids, unknown ids and ids outside the read range leave the caller's value.
  Write(6, 0);
  EXPECT_EQ(Read(6), 0x5A5A5A5Au);
  EXPECT_EQ(Read(0x7FF), 0x5A5A5A5Au);
  EXPECT_EQ(Read(0x761), 0x5A5A5A5Au);
  EXPECT_EQ(Read(0x737), 0u) << "no single AF started by continuous focus";
  Write(0x760, 1);
  EXPECT_EQ(Read(0x760), 1u);
  EXPECT_NE(log().find("CAFVelmo::CmdPropertyWrite quadraneEnable=[1]\n"), std::string::npos);
  Write(0x732, 0);
  EXPECT_EQ(Read(0x738), 1u) << "behaviour 0 is independent focus";
}

TEST_F(FocusFilterCommands, NewStatisticsOnThisBoardLeaveTheBlurMetricOff) {
  MakeFilter();
  EXPECT_EQ(Step("afstats", 0, 1), 0u);
  EXPECT_EQ(Read(0x739), 1u);
  EXPECT_EQ(Read(0x743), 1u);
  EXPECT_EQ(Read(0x746), 1u);
  EXPECT_EQ(Read(0x747), 0u) << "board 174 has no tile scores";
  EXPECT_EQ(Read(0x748), 0u) << "board 174 has no blur metric";
  Write(0x748, 1);
  EXPECT_EQ(Read(0x748), 1u) << "the property sets it on any board";
}

class FocusFilterOnBlurBoard : public FocusFilterCommands {
 protected:
  FocusFilterOnBlurBoard() : FocusFilterCommands(172) {}
};

TEST_F(FocusFilterOnBlurBoard, NewStatisticsSwitchTheBlurMetricOn) {
  MakeFilter();
  Step("afstats", 0, 1);
  EXPECT_EQ(Read(0x748), 1u);
  EXPECT_EQ(Read(0x747), 0u);
}

TEST_F(FocusFilterCommands, ParkedCommandsRunAtTheTriggerAndTheSeventeenthIsLost) {
  MakeFilter();
  const uint64_t before = Step("afweight", 0);
  ASSERT_NE(before, 9u);
  EXPECT_EQ(Step("afpark", 0, 16, 9), 16u);
  EXPECT_EQ(Step("afweight", 0), before) << "a getter sees the old value until the trigger";
  EXPECT_EQ(Step("afpark", 0, 1, 9), 16u);
  EXPECT_NE(log().find("no command entry left, command 5 lost"), std::string::npos) << log();
  EXPECT_EQ(Step("aftrig"), 0u);
  EXPECT_EQ(Step("afweight", 0), 9u);
  EXPECT_EQ(Step("afpark", 0, 0, 0), 0u) << "every parked command ran at the trigger";
  EXPECT_EQ(Step("aftrig"), 0u);
  EXPECT_EQ(Step("afweight", 0), 9u) << "a trigger with nothing parked runs nothing";
}

}  // namespace
