// The exposure schedule's arithmetic on the image's own core: the vertical-blank margin of the
// IMX354's mode 4 and an insertion behind a full queue set give the values worked out by hand, on
// both ports; the main machine's table holds exactly the transitions written out here.
#include <iterator>

#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_classic/classic_rig.h"

namespace classic_test {
namespace {

class ClassicSchedule : public ClassicScenario {};

TEST_F(ClassicSchedule, TheMarginCountsFromTheRightSync) {
  Boot();
  struct Case {
    uint64_t rising, falling, flags, want;
  };
  // 91 lines of 13.19935 µs: 1,201 µs before the latch once the readout has ended.
  const Case cases[] = {
      {15'543, 100, 1, 1'101},   {5'000, 0, 0, 11'644},        {31'443, 16'000, 1, 0},
      {1'000, 0, 2 | 1, 15'644}, {15'543, 100, 4 | 1, 16'438}, {15'543, 100, 8 | 1, 8'822},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Step("qsmargin", c.rising, c.falling, c.flags), c.want) << c.rising;
  }
}

TEST_F(ClassicSchedule, AnInsertionReachesTheLastOfSixtyFourRows) {
  Boot();
  EXPECT_EQ(Step("qsinsert", 64), 1u);
  EXPECT_EQ(Step("qsinsert", 1), 1u);
  EXPECT_EQ(Step("qsinsert", 65), kBadArgument);
}

// The main machine's transitions written out on their own, not taken from the filter's table:
// state, event, next state, whether an action runs.
struct Transition {
  uint64_t state, event, next;
  bool action;
};
// clang-format off
constexpr Transition kMainMachine[] = {
      {0, 24, 2, true},
      {2, 30, 0, true},
      {2, 3, 2, true},
      {2, 4, 15, false},
      {2, 0, 1, true},
      {15, 2, 2, true},
      {15, 30, 0, true},
      {15, 3, 15, true},
      {15, 19, 15, false},
      {15, 39, 26, false},
      {15, 0, 1, true},
      {9, 17, 8, true},
      {9, 1, 15, true},
      {8, 32, 8, false},
      {8, 19, 8, false},
      {8, 16, 9, false},
      {8, 18, 8, true},
      {8, 1, 15, true},
      {1, 16, 9, false},
      {1, 35, 3, true},
      {1, 36, 1, false},
      {1, 19, 3, true},
      {1, 22, 13, false},
      {1, 3, 1, true},
      {1, 1, 20, true},
      {1, 33, 23, false},
      {1, 32, 1, true},
      {3, 10, 4, true},
      {3, 11, 18, true},
      {3, 12, 19, true},
      {3, 9, 5, true},
      {3, 13, 4, true},
      {3, 8, 5, true},
      {18, 3, 18, true},
      {18, 22, 13, false},
      {18, 26, 18, false},
      {18, 1, 21, true},
      {18, 31, 5, true},
      {19, 3, 19, true},
      {19, 22, 13, false},
      {19, 26, 19, false},
      {19, 7, 18, false},
      {19, 1, 21, true},
      {19, 31, 4, true},
      {4, 21, 6, false},
      {4, 37, 6, false},
      {4, 22, 13, false},
      {4, 23, 14, true},
      {4, 33, 23, false},
      {4, 19, 4, false},
      {4, 26, 4, false},
      {4, 7, 5, false},
      {4, 3, 4, true},
      {4, 1, 10, true},
      {4, 15, 16, false},
      {4, 14, 17, false},
      {4, 32, 4, true},
      {5, 19, 6, false},
      {5, 26, 5, false},
      {5, 3, 5, true},
      {5, 22, 13, false},
      {5, 23, 14, true},
      {5, 33, 23, false},
      {5, 1, 10, true},
      {5, 15, 16, false},
      {5, 32, 5, true},
      {16, 1, 22, true},
      {16, 19, 5, false},
      {17, 1, 22, true},
      {17, 19, 4, false},
      {13, 3, 13, true},
      {13, 32, 13, false},
      {13, 31, 13, true},
      {13, 19, 14, true},
      {13, 23, 14, true},
      {13, 33, 23, false},
      {13, 1, 10, true},
      {14, 32, 14, false},
      {14, 31, 14, true},
      {14, 19, 14, true},
      {14, 21, 14, false},
      {14, 27, 1, false},
      {14, 3, 14, true},
      {14, 22, 13, false},
      {14, 1, 10, true},
      {23, 32, 23, false},
      {23, 19, 23, false},
      {23, 21, 23, false},
      {23, 27, 1, false},
      {23, 3, 23, true},
      {23, 22, 13, false},
      {23, 1, 10, true},
      {6, 3, 6, true},
      {6, 28, 7, true},
      {6, 1, 12, true},
      {6, 37, 3, true},
      {6, 25, 3, true},
      {7, 3, 7, true},
      {7, 32, 7, false},
      {7, 19, 7, true},
      {7, 1, 10, true},
      {7, 29, 1, true},
      {11, 32, 11, true},
      {11, 37, 12, true},
      {11, 26, 12, true},
      {12, 32, 12, true},
      {12, 23, 15, true},
      {12, 33, 15, true},
      {12, 37, 15, true},
      {12, 19, 15, true},
      {20, 26, 12, true},
      {22, 19, 20, true},
      {21, 31, 20, true},
      {26, 1, 15, true},
      {24, 21, 15, true},
      {10, 32, 10, true},
      {10, 23, 15, true},
      {10, 33, 15, true},
      {10, 34, 24, true},
      {10, 21, 11, true},
      {10, 37, 11, true},
      {10, 19, 10, true},
      {10, 38, 25, false},
      {25, 19, 25, true},
      {25, 21, 11, true},
};
// clang-format on

TEST_F(ClassicSchedule, TheMainMachineHoldsItsTransitionsAndNoOthers) {
  Boot();
  constexpr uint64_t kTaken = 0x1'0000;
  for (const Transition& t : kMainMachine) {
    EXPECT_EQ(Step("qsfsm", t.state, t.event), kTaken | (t.action ? 0x100 : 0) | t.next)
        << "state " << t.state << " event " << t.event;
  }
  // Nothing beyond the table: 27 states, 125 transitions, and the procedures of states 2, 15, 1,
  // 3, 6 and 7 only.
  EXPECT_EQ(Step("qsfsm", 0xFFFF), (27u << 16) | std::size(kMainMachine));
  EXPECT_EQ(std::size(kMainMachine), 125u);
  for (uint64_t state = 0; state <= 26; ++state) {
    const bool procedure =
        state == 2 || state == 15 || state == 1 || state == 3 || state == 6 || state == 7;
    EXPECT_EQ(Step("qsfsm", state, 0xFFFF), procedure ? 1u : 0u) << "state " << state;
  }
  // An event a state does not list is not in its rows (stop in the mode choice, start while
  // streaming a DMA frame).
  EXPECT_EQ(Step("qsfsm", 3, 1), 0u);
  EXPECT_EQ(Step("qsfsm", 4, 0), 0u);
}

}  // namespace
}  // namespace classic_test
