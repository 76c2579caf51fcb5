// The crop configuration against values worked out by hand.
#include <gtest/gtest.h>

#include "q6isp/filters/AICam/cvsrc/modules/aicam/ac_interface.h"

namespace {

// A 2560 x 1600 frame's pyramid (levels 1280 x 800, 640 x 400, 320 x 200) seen from the 608 x
// 380 detection frame: s = 1280 / 608 = 2.1052632 on level 0.
AcInputPyramidInfo Pyramid(uint32_t format) {
  const uint32_t bytes = format == 1 ? 2 : 1;
  return {format,
          3,
          {1280, 640, 320},
          {800, 400, 200},
          {{1280 * bytes, 1280 * bytes}, {640 * bytes, 640 * bytes}, {320 * bytes, 320 * bytes}}};
}

// The attribute crop of the frame's face: box (305.1669, 162.7769, 77.1122, 77.1122) to 128 x 128.
// Level 0: s x width = 162.341, r = 0.78847 (within 0.5 to 4). x8 = round(642.457 x 8) = 5140,
// y8 = round(342.688 x 8) = 2742; steps round(16384 / 0.78847) = 20780, chroma 10390.
// xa = 642 down to 64 = 640, ya = 342; luma offset 640 + 1280 x 342 = 438,400, chroma 640 +
// 1280 x 171 = 219,520; phases 5140 - 5120 = 20 and 2742 - 2736 = 6 (chroma 10, 3); crop
// min(640, 162 + 63) = 225 x min(458, 162 + 1) = 163.
TEST(CropResizeConfig, AFaceCropFromLevelZero) {
  const AcInputPyramidInfo pyramid = Pyramid(0);
  AcCropResizeCfg config{};
  ASSERT_EQ(acCropResizeGenerateConfig(608, 380, &pyramid, 128, 128, 305.1669f, 162.7769f, 77.1122f,
                                       77.1122f, true, &config),
            1);
  EXPECT_EQ(config.valid, 1);
  EXPECT_EQ(config.level, 0);
  EXPECT_EQ(config.outWidth, 128);
  EXPECT_EQ(config.outHeight, 128);
  EXPECT_EQ(config.lumaStepX, 20780);
  EXPECT_EQ(config.lumaStepY, 20780);
  EXPECT_EQ(config.chromaStepX, 10390);
  EXPECT_EQ(config.chromaStepY, 10390);
  EXPECT_EQ(config.lumaOffset, 438400u);
  EXPECT_EQ(config.chromaOffset, 219520u);
  EXPECT_EQ(config.lumaPhaseX, 20);
  EXPECT_EQ(config.lumaPhaseY, 6);
  EXPECT_EQ(config.chromaPhaseX, 10);
  EXPECT_EQ(config.chromaPhaseY, 3);
  EXPECT_EQ(config.cropWidth, 225u);
  EXPECT_EQ(config.cropHeight, 163u);

  // 16-bit samples: each offset gains xa once more.
  const AcInputPyramidInfo wide = Pyramid(1);
  ASSERT_EQ(acCropResizeGenerateConfig(608, 380, &wide, 128, 128, 305.1669f, 162.7769f, 77.1122f,
                                       77.1122f, true, &config),
            1);
  EXPECT_EQ(config.lumaOffset, 640u + 2560 * 342 + 640);
  EXPECT_EQ(config.chromaOffset, 640u + 2560 * 171 + 640);

  // Without offsets: the whole level, absolute phases, and the valid byte left clear.
  ASSERT_EQ(acCropResizeGenerateConfig(608, 380, &pyramid, 128, 128, 305.1669f, 162.7769f, 77.1122f,
                                       77.1122f, false, &config),
            1);
  EXPECT_EQ(config.valid, 0);
  EXPECT_EQ(config.cropWidth, 1280u);
  EXPECT_EQ(config.cropHeight, 800u);
  EXPECT_EQ(config.lumaOffset, 0u);
  EXPECT_EQ(config.lumaPhaseX, 5140);
  EXPECT_EQ(config.chromaPhaseY, 1371);
}

TEST(CropResizeConfig, ChoosesTheFirstLevelThatReducesByAtMostHalf) {
  // On a 1280-wide frame with levels of scale 1, 1/2 and 1/4: a 400-pixel box into 64 pixels
  // gives r = 0.16 on level 0, 0.32 on level 1 and 0.64 on level 2.
  const AcInputPyramidInfo pyramid{0, 3, {1280, 640, 320}, {800, 400, 200}, {}};
  AcCropResizeCfg config{};
  ASSERT_EQ(
      acCropResizeGenerateConfig(1280, 800, &pyramid, 64, 64, 100, 100, 400, 400, true, &config),
      1);
  EXPECT_EQ(config.level, 2);
  EXPECT_EQ(config.lumaStepX, 25600);  // 16384 / 0.64

  struct Refused {
    const char* why;
    float x, y, width, height;
    uint32_t out;
  };
  const Refused refused[] = {
      {"enlarged more than four times on level 0", 100, 100, 10, 10, 64},
      {"no level reaches one half", 0, 0, 1200, 790, 64},
      {"x beyond the frame", 1281, 10, 10, 10, 16},
      {"negative y", 10, -1, 10, 10, 16},
      {"start past the level's last column", 1279.9f, 10, 100, 100, 100},
  };
  for (const Refused& r : refused) {
    config = {};
    config.valid = 1;
    config.lumaOffset = 77;
    EXPECT_EQ(acCropResizeGenerateConfig(1280, 800, &pyramid, r.out, r.out, r.x, r.y, r.width,
                                         r.height, true, &config),
              0)
        << r.why;
    EXPECT_EQ(config.valid, 0) << r.why;
    EXPECT_EQ(config.lumaOffset, 77u) << r.why;
  }

  const AcInputPyramidInfo other{2, 3, {1280, 640, 320}, {800, 400, 200}, {}};
  EXPECT_EQ(
      acCropResizeGenerateConfig(1280, 800, &other, 64, 64, 100, 100, 400, 400, true, &config), 0);
}

}  // namespace
