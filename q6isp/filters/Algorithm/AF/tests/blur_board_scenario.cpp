// Which boards the focus filter's new-statistics command switches the blur metric on for: only
// those whose modules carry it (173 here), while on the rig's own board 174 the command leaves it
// off and only the property turns it on. Judged against the board list of the command's
// documentation.
#include <cstdint>

#include "q6isp/filters/Algorithm/AF/tests/focus_fixture.h"

namespace {

constexpr uint32_t kBlurMEnable = 0x748;

struct BoardCase {
  uint32_t board;
  uint32_t blurAfterCommand;
};

class BlurMetricBoards : public focus_test::FocusScenario,
                         public testing::WithParamInterface<BoardCase> {
 protected:
  BlurMetricBoards() : FocusScenario(GetParam().board) {}

  uint64_t Read(uint32_t id) { return Step("afread", 0, id, 0x5A5A5A5A); }
};

TEST_P(BlurMetricBoards, CommandSixteenSetsTheBlurMetricOnlyOnItsBoardsAndThePropertyOnAny) {
  Boot();
  ASSERT_NE(Step("mkfocus", 1) & focus_test::made::kAF, 0u);
  EXPECT_EQ(Read(kBlurMEnable), 0u) << "off at construction";
  EXPECT_EQ(Step("afstats", 0, 1), 0u);
  EXPECT_EQ(Read(kBlurMEnable), GetParam().blurAfterCommand);
  EXPECT_EQ(Step("afstats", 0, 0), 0u);
  EXPECT_EQ(Read(kBlurMEnable), 0u) << "command 16 {0} turns it off";
  EXPECT_EQ(Step("afprop", 0, kBlurMEnable, 1), 0u);
  EXPECT_EQ(Read(kBlurMEnable), 1u);
}

INSTANTIATE_TEST_SUITE_P(Boards, BlurMetricBoards,
                         testing::Values(BoardCase{173, 1}, BoardCase{174, 0}),
                         [](const testing::TestParamInfo<BoardCase>& info) {
                           return "Board" + std::to_string(info.param.board);
                         });

}  // namespace
