// The sampled frames of each period, case by case as the anchor spacing, hierarchy, selection and
// frame rate place them.
#include "cendro2/hevc/cbp0_schedule.h"

#include <gtest/gtest.h>

namespace cendro {
namespace {

struct Case {
  Cbp0ScheduleInputs inputs;
  Cbp0Schedule expected;
};

TEST(Cbp0Schedule, SamplesByAnchorSpacingHierarchyAndRate) {
  const Case cases[] = {
      // M = 3: period 3 from frame 0, samples 1 and 2.
      {{.hierarchical = false, .gop_m = 3, .static_area_selection = 1, .frame_rate = 30},
       {.period = 3, .start = 0, .second = 1, .third = 2, .repeat = false}},
      // M = 1 for the task's selection: period 4; the last sample folds onto the second.
      {{.hierarchical = false, .gop_m = 1, .static_area_selection = 2, .frame_rate = 30},
       {.period = 4, .start = 0, .second = 2, .third = 2, .repeat = true}},
      // The same above 120 frames a second: one frame earlier, and no repeat.
      {{.hierarchical = false, .gop_m = 1, .static_area_selection = 2, .frame_rate = 240},
       {.period = 4, .start = 0, .second = 1, .third = 2, .repeat = false}},
      // M = 2: period 4 from frame 1.
      {{.hierarchical = false, .gop_m = 2, .static_area_selection = 3, .frame_rate = 30},
       {.period = 4, .start = 1, .second = 2, .third = 3, .repeat = false}},
      // Hierarchical at high rate: period 8, one frame earlier.
      {{.hierarchical = true, .gop_m = 4, .static_area_selection = 1, .frame_rate = 240},
       {.period = 8, .start = 1, .second = 3, .third = 6, .repeat = false}},
      // Hierarchical, M = 1, the task's selection at 30/s: frames 0, 1 and 2.
      {{.hierarchical = true, .gop_m = 1, .static_area_selection = 2, .frame_rate = 30},
       {.period = 4, .start = 0, .second = 1, .third = 2, .repeat = false}},
      // Any other spacing: its own period from frame 1.
      {{.hierarchical = false, .gop_m = 5, .static_area_selection = 1, .frame_rate = 30},
       {.period = 5, .start = 1, .second = 2, .third = 4, .repeat = false}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Cbp0ScheduleOf(c.inputs), c.expected)
        << "M " << c.inputs.gop_m << " hierarchical " << c.inputs.hierarchical << " selection "
        << c.inputs.static_area_selection << " rate " << c.inputs.frame_rate;
  }
}

}  // namespace
}  // namespace cendro
