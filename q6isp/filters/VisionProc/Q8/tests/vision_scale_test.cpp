// The vision resize's scaled mode against plans worked out by hand from the ratios of crop to
// output: decimation levels, the subsample factors and their one exchange between the axes, the
// decimated crop and source, wide frames, and where the resizer scales up.
#include "q6isp/filters/VisionProc/Q8/vision_scale.h"

#include <gtest/gtest.h>

namespace {

using vision_scale::Plan;
using vision_scale::PlanOf;
using vision_scale::Request;

// The request and the plan are filled by position, so each row must follow the declaration order
// of Request and Plan; a field added in the middle shifts the values after it.
struct Case {
  const char* what;
  Request request;
  // In these rows a level is the down-size plus that axis's subsample factor, and the source and
  // crop are shifted right by it. For the 32.8 row, vertical level 3 = 1 + 2 and 8400 >> 3 = 1050.
  // The wide row halves horizontal values once more: 400 >> 2 = 100, then 50. A mode is 1 where
  // the decimated crop is smaller than the output, as 75 < 216.
  Plan plan;
};

TEST(VisionScale, PlansOfCrops) {
  const Case kCases[] = {
      {"1920 x 1080: ratios 8.9 and 4.2",
       {0, 0, 1920, 1080, 216, 256, 1920, 1080, true},
       {2, 2, 1, 1, 1, false, 480, 270, 0, 0, 480, 270, 0, 0}},
      {"crop = output, forced: level 1 both ways, the resizer scales up",
       {0, 0, 216, 256, 216, 256, 1920, 1080, true},
       {1, 1, 1, 0, 0, false, 960, 540, 0, 0, 108, 128, 1, 1}},
      {"crop = output, not forced: no decimation",
       {8, 4, 216, 256, 216, 256, 1920, 1080, false},
       {0, 0, 0, 0, 0, false, 1920, 1080, 8, 4, 216, 256, 0, 0}},
      {"tall crop: the vertical subsample goes, one level down",
       {40, 80, 300, 1100, 216, 256, 1920, 1200, true},
       {1, 1, 1, 0, 0, false, 960, 600, 20, 40, 150, 550, 1, 0}},
      {"taller crop: the horizontal level rises instead",
       {0, 0, 300, 4000, 216, 256, 1920, 4000, true},
       {2, 2, 1, 1, 1, false, 480, 1000, 0, 0, 75, 1000, 1, 0}},
      {"ratio 32.8 vertically: level 3",
       {0, 0, 300, 8400, 216, 256, 1920, 8400, true},
       {2, 3, 1, 1, 2, false, 480, 1050, 0, 0, 75, 1050, 1, 0}},
      {"wide frame: the width ratio and the decimated width halved",
       {400, 0, 8000, 6000, 216, 256, 8000, 6000, true},
       {2, 2, 1, 1, 1, true, 1000, 1500, 50, 0, 1000, 1500, 0, 0}},
      {"ratio above 128: level 0, forced to 1",
       {0, 0, 216, 40000, 216, 256, 1920, 40000, true},
       {1, 1, 1, 0, 0, false, 960, 20000, 0, 0, 108, 20000, 1, 0}},
  };
  for (const Case& c : kCases) {
    const Plan p = PlanOf(c.request);
    const Plan& e = c.plan;
    // The EXPECT checks carry on after a failure, so the label tells which row a mismatch belongs
    // to.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(p.levelX, e.levelX);
    EXPECT_EQ(p.levelY, e.levelY);
    EXPECT_EQ(p.downSize, e.downSize);
    EXPECT_EQ(p.subsampleX, e.subsampleX);
    EXPECT_EQ(p.subsampleY, e.subsampleY);
    EXPECT_EQ(p.wide, e.wide);
    EXPECT_EQ(p.sourceWidth, e.sourceWidth);
    EXPECT_EQ(p.sourceHeight, e.sourceHeight);
    EXPECT_EQ(p.cropX, e.cropX);
    EXPECT_EQ(p.cropY, e.cropY);
    EXPECT_EQ(p.cropWidth, e.cropWidth);
    EXPECT_EQ(p.cropHeight, e.cropHeight);
    EXPECT_EQ(p.modeX, e.modeX);
    EXPECT_EQ(p.modeY, e.modeY);
  }
}

TEST(VisionScale, LevelBoundaries) {
  struct Level {
    float ratio;
    uint32_t level;
  };
  // Lower limits belong to the higher level: 2, 4, 32 and 64 start levels 1 to 4. The value 128
  // still gives 4, while 128.5 falls back to 0.
  for (const Level& l :
       {Level{1.99f, 0}, Level{2.0f, 1}, Level{3.99f, 1}, Level{4.0f, 2}, Level{31.9f, 2},
        Level{32.0f, 3}, Level{64.0f, 4}, Level{128.0f, 4}, Level{128.5f, 0}}) {
    EXPECT_EQ(vision_scale::LevelOf(l.ratio), l.level) << l.ratio;
  }
}

}  // namespace
