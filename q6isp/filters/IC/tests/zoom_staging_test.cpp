// Window staging: the zoom command, the window-size command, the stream start's hand-over.
#include <gtest/gtest.h>

#include "q6isp/filters/IC/ic_properties.h"
#include "q6isp/filters/IC/ic_zoom_window.h"

namespace q6isp {
namespace {

constexpr wire::sBTRect Rect(int32_t x, int32_t y, uint32_t w, uint32_t h) {
  return {.x = x, .y = y, .width = w, .height = h};
}
bool Same(const wire::sBTRect& a, const wire::sBTRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

sZoomParam AllItems() {
  sZoomParam zoom{};
  zoom.sensorCrop = Rect(1, 1, 100, 100);
  zoom.frontEndCrop = Rect(2, 2, 90, 90);
  zoom.fsclCrop = Rect(3, 3, 80, 80);
  zoom.fsclOutputWidth = 40;
  zoom.besCrop[1] = Rect(4, 4, 70, 70);
  zoom.outputWindow[2] = Rect(5, 5, 60, 60);
  zoom.cascadeSize[0] = {.width = 33, .height = 22};
  zoom.cascadeWindow[2] = Rect(6, 6, 50, 50);
  zoom.yccCrop = Rect(7, 7, 40, 40);
  zoom.fdCrop = Rect(8, 8, 30, 30);
  zoom.achievedZoom[0] = 2048;
  zoom.zoomUpdateSeq = 77;
  zoom.zoomFlagB = 3;
  return zoom;
}

TEST(ZoomStaging, OnlyFlaggedItemsReachTheFirstStage) {
  CZoomStaging staging;
  staging.Reset();
  sZoomParam zoom = AllItems();
  zoom.applyFSCL = 1;
  zoom.applyCascadeSizes = 1;
  staging.Stage(zoom);
  const sZoomParam& first = staging.First();
  EXPECT_EQ(first.applyFSCL, 1);
  EXPECT_TRUE(Same(first.fsclCrop, zoom.fsclCrop));
  EXPECT_EQ(first.fsclOutputWidth.get(), 40u);
  EXPECT_EQ(first.applySensorCrop, 0);
  EXPECT_EQ(first.sensorCrop.width.get(), 0u);
  EXPECT_EQ(first.applyCascadeSizes, 0);  // Sizes D go over without a flag of their own.
  EXPECT_EQ(first.cascadeSize[0].width.get(), 33u);
  EXPECT_EQ(first.cascadeWindow[2].width.get(), 0u);
  // Scale and zoom words travel whatever flag 8 says.
  EXPECT_EQ(first.achievedZoom[0].get(), 2048);
  EXPECT_EQ(first.zoomUpdateSeq.get(), 77u);
  EXPECT_EQ(staging.ZoomMode(), 3);
}

TEST(ZoomStaging, ASecondStageRecordWaitsForTheStreamStart) {
  CZoomStaging staging;
  staging.Reset();
  sZoomParam zoom = AllItems();
  zoom.configApply = 1;
  zoom.applySensorCrop = 1;
  zoom.applyBackEnd = 1;
  staging.Stage(zoom);
  EXPECT_TRUE(staging.SecondPending());
  EXPECT_EQ(staging.First().applySensorCrop, 0);
  EXPECT_EQ(staging.First().achievedZoom[0].get(), CZoomStaging::kUnityScale);
  EXPECT_EQ(staging.ZoomMode(), 3);

  staging.TakeSecondStage();
  EXPECT_FALSE(staging.SecondPending());
  EXPECT_EQ(staging.First().applySensorCrop, 1);
  EXPECT_TRUE(Same(staging.First().sensorCrop, zoom.sensorCrop));
  EXPECT_TRUE(Same(staging.First().besCrop[1], zoom.besCrop[1]));
  EXPECT_TRUE(Same(staging.First().outputWindow[2], zoom.outputWindow[2]));
  EXPECT_EQ(staging.First().applyFSCL, 0);
  EXPECT_EQ(staging.First().achievedZoom[0].get(), 2048);
  EXPECT_EQ(staging.First().zoomUpdateSeq.get(), 0u);  // Only the scale words go over.
}

TEST(ZoomStaging, WindowSizeCommandByWindow) {
  const wire::sBTRect rect = Rect(10, 20, 300, 200);
  const wire::sRectSize size{.width = 640, .height = 480};
  CZoomStaging staging;
  staging.Reset();
  staging.SetProcWindow(2, nullptr, &size);
  const sZoomParam& first = staging.First();
  EXPECT_EQ(first.besCrop[1].width.get(), 0u);
  EXPECT_EQ(first.cascadeSize[1].width.get(), 640u);
  EXPECT_TRUE(Same(first.cascadeWindow[1], Rect(0, 0, 640, 480)));
  EXPECT_TRUE(Same(first.outputWindow[1], Rect(0, 0, 640, 480)));
  EXPECT_EQ(first.applyBackEnd, 0);  // Flags are left as they are.

  staging.SetProcWindow(4, &rect, &size);
  EXPECT_TRUE(Same(first.fdCrop, rect));
  EXPECT_EQ(first.fdScale[1].get(), 480u);
  staging.SetProcWindow(6, &rect, &size);
  EXPECT_TRUE(Same(first.extraCrop, rect));

  const sZoomParam before = first;
  staging.SetProcWindow(7, &rect, &size);
  EXPECT_EQ(std::memcmp(&before, &first, sizeof before), 0);
}

TEST(ZoomStaging, CaptureResetWindows) {
  CZoomStaging staging;
  staging.Reset();
  staging.Init(3856, 1170, Rect(0, 0, 3840, 1160));
  const sZoomParam& first = staging.First();
  EXPECT_EQ(first.applySensorCrop, 1);
  EXPECT_TRUE(Same(first.sensorCrop, Rect(0, 0, 3856, 1170)));
  EXPECT_TRUE(Same(first.frontEndCrop, Rect(0, 0, 3840, 1160)));
  EXPECT_TRUE(Same(first.fsclCrop, Rect(0, 0, 3840, 1160)));
  EXPECT_EQ(first.fsclOutputHeight.get(), 1160u);
  EXPECT_TRUE(Same(first.besCrop[2], first.sensorCrop));
  EXPECT_TRUE(Same(first.outputWindow[0], first.sensorCrop));
  EXPECT_TRUE(Same(first.extraCrop, first.sensorCrop));
  EXPECT_EQ(first.cascadeSize[1].height.get(), 1170u);
}

TEST(CommandSettings, FieldOfViewFactors) {
  sICCommandSettings settings;
  FovFactorsSet(settings, 1024, 1024);
  for (float factor : settings.fovFactor) EXPECT_EQ(factor, 1.0f);
  FovFactorsSet(settings, 2048, 0);
  EXPECT_EQ(settings.fovFactor[0], 2.0f);
  EXPECT_EQ(settings.fovFactor[1], 0.5f);
  EXPECT_EQ(settings.fovFactor[2], 0.0f);
  EXPECT_EQ(settings.fovFactor[3], 0.0f);  // No inverse of 0.
}

}  // namespace
}  // namespace q6isp
