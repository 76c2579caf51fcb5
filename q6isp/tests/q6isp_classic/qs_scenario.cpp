// The exposure schedule's arithmetic on the image's own core: the vertical-blank margin of the
// IMX354's mode 4 and an insertion behind a full queue set give the values worked out by hand, on
// both ports.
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

}  // namespace
}  // namespace classic_test
