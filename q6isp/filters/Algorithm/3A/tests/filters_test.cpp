// What the 3A filters decide without a frame: which of two wrapping frame numbers is older, the
// mark of the newest accepted, and the flow names of the infrared filter's log.
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/filters/Algorithm/3A/frame_numbers.h"
#include "q6isp/filters/Algorithm/3A/qvn_flow_names.h"

namespace {

TEST(FrameNumbers, OlderAcrossTheWrapOfTwentyFourBits) {
  const struct {
    uint32_t n, last;
    bool older;
  } cases[] = {
      {5, 6, true},                  // one frame back
      {6, 6, false},                 // the same frame
      {7, 6, false},                 // ahead
      {0xFFFFFF, 0, true},           // just before the wrap
      {0, 0xFFFFFF, false},          // just after it: newer, though smaller
      {0x000100, 0xFFFF00, false},   // 512 frames past the wrap
      {0, (1u << 23) - 1, true},     // the furthest back that counts as older
      {0, 1u << 23, false},          // half the range: not older
      {0x1000005, 0x2000006, true},  // bits above the 24 are not compared
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsOlderFrameNumber(c.n, c.last), c.older) << c.n << " before " << c.last;
  }
}

TEST(FrameNumbers, AClearedMarkTakesAnyFrameThenOnlyNewerOnes) {
  FrameNumberMark mark;
  // A channel restarted in the middle of the count: nothing is older than a cleared mark.
  EXPECT_FALSE(mark.Older(0x900000));
  mark.Raise(0x900000);
  EXPECT_TRUE(mark.Older(0x8FFFFF));
  EXPECT_FALSE(mark.Older(0x900000));
  mark.Raise(0xFFFFFF);
  EXPECT_FALSE(mark.Older(0));  // past the wrap
  mark.Clear();
  EXPECT_FALSE(mark.Older(0x8FFFFF));
}

TEST(FlowNames, AByteBeyondTheFourFlowsIsUnknown) {
  EXPECT_STREQ(QVNFlowName(0), "AUTHENTICATION");
  EXPECT_STREQ(QVNFlowName(3), "AUTHENTICATION_COACHING_3DOD");
  for (uint32_t type : {4u, 7u, 255u, 0xFFFFFFFFu}) EXPECT_STREQ(QVNFlowName(type), "UNKNOWN");
}

}  // namespace
