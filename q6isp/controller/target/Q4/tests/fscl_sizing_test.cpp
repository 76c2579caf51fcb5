// The FSCL planning of the host's crops: the window and output that cover them, the least size
// kept in aspect with its window re-fitted, the single pipeline's largest output and the host
// origins in FSCL output pixels.
#include "q6isp/controller/target/Q4/fscl_sizing.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/controller/target/Q4/tests/rect_expect.h"

namespace q6isp {
namespace {

using geometry_test::ExpectNormalized;
using geometry_test::ExpectRect;
using geometry_test::N;
using geometry_test::R;

/// A host reference of 2000 × 1500 over the whole 4000 × 3000 image: two pixels a host unit.
struct FsclFixture : ::testing::Test {
  FsclFixture() {
    g.sensorSize[0] = 4000;
    g.sensorSize[1] = 3000;
    g.hostRefWindow = R(0, 0, 4000, 3000);
    g.hostRefSize[0] = 2000;
    g.hostRefSize[1] = 1500;
  }
  sDSCZoomGeometry g{};
};

TEST_F(FsclFixture, NothingWithoutHostCrops) { EXPECT_FALSE(OptimizeFESPlan(g).set); }

TEST_F(FsclFixture, LargeEnoughCropsKeepTheirMappedWindow) {
  g.hostCropSet[0] = true;
  g.hostCrop[0] = R(100, 50, 800, 600);
  g.hostCropSet[2] = true;
  g.hostCrop[2] = R(500, 400, 600, 300);  // right edge 1100: the union is 1000 wide
  const FsclPlan plan = OptimizeFESPlan(g);
  ASSERT_TRUE(plan.set);
  EXPECT_EQ(plan.width, 1000);
  EXPECT_EQ(plan.height, 650);
  ExpectRect(plan.window, 200, 100, 2000, 1300);
}

TEST_F(FsclFixture, SmallCropsGrowToTheLeastInAspect) {
  g.hostCropSet[1] = true;
  g.hostCrop[1] = R(1000, 700, 200, 150);
  const FsclPlan plan = OptimizeFESPlan(g);
  // 200 × 150 against 544 × 416: the height needs the larger factor; 4/3 · 416 = 554.7 → 556.
  EXPECT_EQ(plan.height, 416);
  EXPECT_EQ(plan.width, 556);
  // The window {2000, 1400, 400, 300} grows about its centre to 1112 × 832.
  ExpectRect(plan.window, 2000 - (1112 - 400) / 2, 1400 - (832 - 300) / 2, 1112, 832);
}

TEST_F(FsclFixture, RefittedWindowStaysInTheImage) {
  g.hostCropSet[0] = true;
  g.hostCrop[0] = R(1950, 1450, 40, 40);
  const FsclPlan plan = OptimizeFESPlan(g);
  EXPECT_EQ(plan.width, 544);
  EXPECT_EQ(plan.height, 544);
  ExpectRect(plan.window, 4000 - 1088, 3000 - 1088, 1088, 1088);
}

TEST_F(FsclFixture, SinglePipelineMaximum) {
  uint16_t out[2];
  SinglePipelineMaxFESOutputSize(g, 4096, 4096, out);
  EXPECT_EQ(out[0], 2100);  // 2000 · 1.05
  EXPECT_EQ(out[1], 1576);  // 1575, up to even
  SinglePipelineMaxFESOutputSize(g, 2048, 1024, out);
  EXPECT_EQ(out[0], 2048);
  EXPECT_EQ(out[1], 1024);
  g.sensorSize[0] = 800;
  SinglePipelineMaxFESOutputSize(g, 4096, 4096, out);
  EXPECT_EQ(out[0], 544);
  EXPECT_EQ(out[1], 416);
  g.sbsEnable = true;
  SinglePipelineMaxFESOutputSize(g, 4096, 4096, out);
  EXPECT_EQ(out[0], 1088);
  EXPECT_EQ(out[1], 832);
  g.hostRefSize[0] = 0;  // no reference: the least size
  g.sbsEnable = false;
  g.sensorSize[0] = 4000;
  SinglePipelineMaxFESOutputSize(g, 4096, 4096, out);
  EXPECT_EQ(out[0], 544);
  EXPECT_EQ(out[1], 416);
}

TEST_F(FsclFixture, HostOriginsLandInFsclOutputPixels) {
  g.fesCrop = R(1000, 750, 2000, 1500);
  g.fsclOutputSize[0] = 1000;
  g.fsclOutputSize[1] = 750;
  g.hostCrop[0] = R(1000, 500, 300, 200);
  g.hostCrop[2] = R(1000, 500, 300, 200);
  ExpectRect(HostCropInFsclOutput(g, 0), 500, 124, 300, 200);
  g.yccCropAlign = true;
  ExpectRect(HostCropInFsclOutput(g, 2), 480, 120, 300, 200);
  g.hostCrop[0] = R(0, 0, 300, 200);  // before the FSCL crop: 0
  ExpectRect(HostCropInFsclOutput(g, 0), 0, 0, 300, 200);
  g.fsclOutputSize[0] = 0;
  EXPECT_EQ(int32_t{HostCropInFsclOutput(g, 1).x}, 0);
}

}  // namespace
}  // namespace q6isp
