// The projector mode word of each strobe type, as the exposure trigger records it.
#include <gtest/gtest.h>

#include "q6isp/filters/IC/frame_record.h"

namespace {

TEST(ProjectorModeConvert, StrobeTypesThreeToSevenOthersZero) {
  struct Case {
    uint32_t strobeType, mode;
  };
  const Case cases[] = {{3, 4096}, {4, 2}, {5, 1}, {6, 3}, {7, 4}, {0, 0}, {2, 0}, {8, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(q6isp::capture::ProjectorModeConvert(c.strobeType), c.mode) << c.strobeType;
  }
}

}  // namespace
