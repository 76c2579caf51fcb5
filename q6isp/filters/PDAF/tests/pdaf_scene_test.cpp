/*
 * These tests run a scene through its measuring cycle: it is given regions, asked which one to
 * update next, and handed a filled update for it. The scene turns the tiles into a defocus
 * estimate, read here as entry 2 of the latest info, which a controller can turn into a lens
 * target. The regions must be placed before the first measurement. The fixture keeps one update
 * buffer, so a test can change the last measurement and submit it again.
 */
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PDAFController.h"
#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"
#include "q6isp/filters/PDAF/engine/PDAFScene.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"
#include "q6isp/wire/pdaf_update.h"

namespace PDAF {
namespace {

/// Descriptor 0 over its whole sensor, with every tile of a measured chunk at one defocus.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    descr = SensorDescr::Get(0);
    ASSERT_NE(descr, nullptr);
    sensor = Sensor{descr, &unit, 0, 0, descr->sizeX, descr->sizeY, 1, 1, 1};
    whole = {0, 0, descr->sizeX, descr->sizeY};
    rois.visibleRect = whole;
    Rect processing{};
    scene->setRegions(sensor, 1, 0, whole, rois, processing);
  }

  /// Measures the region the scene asks for with every tile at `defocus`, the lens at `lens`.
  void Measure(float defocus, uint16_t lens) {
    // A fatal assertion leaves only this helper, so after a failure here the calling test still
    // goes on to its own checks.
    Region* region = scene->getNextRegionToUpdate(whole);
    ASSERT_NE(region, nullptr);
    // The buffer is reused, so values from an earlier measurement are wiped before the new ones
    // are filled in.
    std::memset(update.get(), 0, sizeof(Update));
    const Vector2 count = region->tileCountGet();
    update->regionIndex = static_cast<uint32_t>(region->indexGet());
    // The chunk is the whole region, so no tile is lost as a border and all of them count as
    // valid.
    update->chunkTilesX = update->regionTilesX = static_cast<uint32_t>(count.x);
    update->chunkTilesY = update->regionTilesY = static_cast<uint32_t>(count.y);
    update->frame.focusPos = lens;
    update->frame.lux = 100;
    update->frame.sceneLevel = 0x2000;
    update->frame.noiseC = 0.1f;
    update->frame.sensorGain = update->frame.ispGain = 1;
    update->context.inputMode = 2;
    update->context.params.poolWindow[0] = update->context.params.poolWindow[1] = 1;
    for (int k = 0; k < count.x * count.y; ++k) {
      PixelEngine::TileResult& tile = update->context.output.tiles[k];
      tile.cell = {.weight = 300, .support = 30000, .defocus = defocus, .flags = kResultValid};
    }
    tiles = count.x * count.y;
    scene->update(descr->tuning, 1, *update, false, false);
  }

  const SensorDescr* descr = nullptr;
  SensorUnit unit{};
  Sensor sensor{};
  Rect whole{};
  ROIManager rois;
  std::unique_ptr<Scene> scene = std::make_unique<Scene>();
  std::unique_ptr<Update> update = std::make_unique<Update>();
  int tiles = 0;
};

TEST_F(SceneTest, ADefocusOnABinIsReadExactlyAndTracked) {
  Measure(120, 60);
  // 120 is a multiple of the bin width of 4, so the estimate falls on a bin and carries no
  // interpolation error.
  const SceneDefocus& estimate = scene->infoGet(0).defocus[2];
  EXPECT_FLOAT_EQ(estimate.defocus, 120);
  EXPECT_EQ(estimate.totalValid, tiles);
  EXPECT_EQ(estimate.total, tiles);
  EXPECT_EQ(estimate.roiType, DEFAULT);

  Controller controller;
  controller.reset();
  PDAFCommandFocusNow command{};
  command.focusingMode = PDAFCommandFocusNow::CONTINUOUS;
  command.focusMethods[0] = static_cast<int32_t>(FocusMethod::PDAF);
  command.continuousMode.minOnTargetDurationToBeStable = 66;
  controller.focusNow(0, command);
  const Output output = controller.run(descr->tuning, false, 1, 0, update->frame, estimate,
                                       scene->infoGet(1).defocus[2], tiles, 1000);
  EXPECT_EQ(output.status, TRACKING);
  // The target is the lens position plus the defocus: 60 + 120 = 180.
  EXPECT_FLOAT_EQ(output.targetPos, 180);
}

TEST_F(SceneTest, ADefocusBetweenBinsIsReadAtMostAFractionOfABinLow) {
  Measure(119, 60);
  const float defocus = scene->infoGet(0).defocus[2].defocus;
  // 119 lies between the bins at 116 and 120, and the lower bound allows a reading 1.2 under it,
  // so 117.8.
  EXPECT_GE(defocus, 119 - 4 * (1 - 0.7f));
  EXPECT_LE(defocus, 120);
}

TEST_F(SceneTest, ALensMoveShiftsTheStoredTilesAndTheHistory) {
  Measure(40, 60);
  // The lens moved by +10 and nothing new was measured: every stored tile, the region's mean and
  // the filtered history now stand 10 units nearer.
  update->chunkTilesX = update->chunkTilesY = 0;
  update->frame.focusPos = 70;
  scene->update(descr->tuning, 1, *update, false, false);
  const Region& region = scene->regionGet(0);
  // The focus target stays at 100: 60 + 40 before the move and 70 + 30 after it.
  EXPECT_FLOAT_EQ(region.tileGet(0).result.cell.defocus, 30);
  EXPECT_FLOAT_EQ(region.resultGet().defocus, 30);
  // 30 is no multiple of the bin width, so the estimate may be off by a fraction of a bin, while
  // the stored tile and the region's mean are exact.
  EXPECT_NEAR(scene->infoGet(0).defocus[2].defocus, 30, 4 * (1 - 0.7f));
  EXPECT_EQ(scene->infoGet(0).focusPos, 70);
}

}  // namespace
}  // namespace PDAF
