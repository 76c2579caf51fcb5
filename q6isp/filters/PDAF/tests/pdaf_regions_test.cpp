/*
 * These tests follow a focus rectangle from its choice to its measured result. The ROI manager
 * picks and limits rectangles, tiling cuts a rectangle into grid-aligned tiles within a tile
 * budget, and chunks step across the tiles with an overlap. A region stores the measured chunks
 * and keeps an aggregate over its tiles. A region has to be set before its tiles can be read, and
 * activated before it accepts measurements.
 */
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PDAFROIManager.h"
#include "q6isp/filters/PDAF/engine/PDAFRegion.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/filters/PDAF/engine/PDAFTiling.h"
#include "q6isp/wire/pdaf_update.h"

namespace PDAF {
namespace {

// Argument-dependent lookup does not search an unnamed namespace, so the templates behind
// EXPECT_EQ would not find this operator. Rectangles are therefore compared inside EXPECT_TRUE.
bool operator==(const Rect& a, const Rect& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

/// A 4096 × 3072 sensor with a 16-pixel focus grid and 64-pixel minimum tiles.
struct SensorFixture {
  SensorFixture() : descr(std::make_unique<SensorDescr>()) {
    descr->sizeX = 4096;
    descr->sizeY = 3072;
    // The grid covers the sensor exactly: 256 x 16 = 4096 and 192 x 16 = 3072.
    descr->focusGrid = Grid{0, 0, 256, 192, 16, 16};
    descr->tuning.minTileWidth = 64;
    descr->tuning.minTileHeight = 64;
    // The sensor keeps a plain pointer to the descriptor, so the fixture has to outlive whatever
    // uses its sensor.
    sensor = Sensor{descr.get(), nullptr, 0, 0, 4096, 3072, 1, 1, 1};
  }
  std::unique_ptr<SensorDescr> descr;
  Sensor sensor{};
};

TEST(PDAFTiling, GrowsTilesUntilTheyFitAndKeepsALeftoverOfATile) {
  SensorFixture f;
  Rect tileRect{};
  Vector2 count{}, size{};
  // A ROI that snaps to 64 × 64 grid units: 4 units give 16 × 16 tiles, 6 units 11 × 11.
  ASSERT_FALSE(GetTiling(f.sensor, {0, 0, 4096, 3072}, {1024, 1024, 1024, 1024}, 128, tileRect,
                         count, size));
  EXPECT_EQ(tileRect.w, 1024);
  EXPECT_EQ(count.x, 11);
  EXPECT_EQ(count.y, 11);
  EXPECT_EQ(size.x, 96);
  EXPECT_EQ(size.y, 96);
}

TEST(PDAFTiling, ARoiOutsideTheClipHasNoTiles) {
  SensorFixture f;
  Rect tileRect{};
  Vector2 count{}, size{};
  // True reports that nothing is left to tile, and the tile count is then zero.
  EXPECT_TRUE(
      GetTiling(f.sensor, {0, 0, 100, 100}, {2000, 2000, 300, 300}, 128, tileRect, count, size));
  EXPECT_EQ(count.x * count.y, 0);
}

TEST(PDAFTiling, ChunksOverlapByTheBorderAndStartOverAfterTheLast) {
  FocusTuning::Engine engine{};
  engine.poolWindow[0] = 2;  // border 1
  engine.poolWindow[1] = 1;
  int cursor = 0;
  const Vector2 count{16, 4};
  // A budget of 40 tiles over 4 rows gives 10 columns. The next cursor is 10 less a border of 1 on
  // both sides, so 8. Only 8 columns remain from there, so the second chunk is moved left to
  // column 6 to keep its full width, and the cursor returns to 0.
  const Rect expected[] = {{0, 0, 10, 4}, {6, 0, 10, 4}, {0, 0, 10, 4}};
  const int cursors[] = {8, 0, 8};
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(GetNextChunk(engine, count, 40, cursor) == expected[k]) << k;
    EXPECT_EQ(cursor, cursors[k]) << k;
  }
  cursor = 0;
  // A budget of 0 means no limit, so the whole region is one chunk.
  EXPECT_TRUE(GetNextChunk(engine, count, 0, cursor) == (Rect{0, 0, 16, 4}));
  cursor = 0;
  EXPECT_TRUE(GetNextChunk(engine, count, 1, cursor) == (Rect{0, 0, 3, 4}));  // at least 2m + 1
}

TEST(PDAFRegion, TwoByTwoTilesHaveOneWindowOverAll) {
  SensorFixture f;
  Region region;
  region.set(f.sensor, {0, 0, 4096, 3072}, {1000, 1000, 120, 120}, DEFAULT);
  ASSERT_EQ(region.tileCountGet().x, 2);
  ASSERT_EQ(region.tileCountGet().y, 2);
  int index = 0;
  float score = 0, cost = 0;
  Rect window{};
  region.findMostInFocus(index, score, cost, window);
  EXPECT_EQ(index, 0);
  EXPECT_TRUE(window == (Rect{0, 0, 2, 2}));
  EXPECT_FLOAT_EQ(cost, 4 * 4);  // four tiles without a rank cost n each
}

TEST(PDAFRegion, SensorRectOfTilesIsClippedToTheTiledRect) {
  SensorFixture f;
  Region region;
  region.set(f.sensor, {0, 0, 4096, 3072}, {1024, 1024, 1024, 1024}, DEFAULT);
  // The last of the 11 columns starts at 10 x 96 = 960 and has only 64 of the 1024 pixels left,
  // while its height is a full 96.
  EXPECT_TRUE(region.getSensorRectForTiles({10, 0, 1, 1}) ==
              (Rect{region.tileRectGet().x + 960, region.tileRectGet().y, 64, 96}));
}

/// A chunk of columns 3-7 of an 11 × 11 region measured with a border of one tile.
std::unique_ptr<Update> InteriorChunk(uint8_t miniMapLevel) {
  auto u = std::make_unique<Update>();
  u->context.params.poolWindow[0] = 2;
  u->context.params.poolWindow[1] = 1;
  u->chunkTileX = 3;
  u->chunkTilesX = 5;
  u->chunkTilesY = 11;
  u->regionTilesX = u->regionTilesY = 11;
  for (int row = 0; row < 11; ++row) {
    for (int column = 0; column < 5; ++column) {
      // Chunk tiles are packed by the chunk's own width of 5, not by the region's 11 columns.
      PixelEngine::TileResult& tile = u->context.output.tiles[row * 5 + column];
      tile.cell = {.weight = 50,
                   .support = 100,
                   .defocus = 10.0f + static_cast<float>(column),
                   .gainError = 0,
                   .blendWeight = 0,
                   .flags = kResultValid,
                   .pad = {}};
      tile.miniMapLevel = miniMapLevel;
    }
  }
  return u;
}

TEST(PDAFRegion, AMeasuredChunkLosesItsBordersSmoothsTheTextureAndSetsTheAggregate) {
  SensorFixture f;
  Region region;
  region.set(f.sensor, {0, 0, 4096, 3072}, {1024, 1024, 1024, 1024}, DEFAULT);
  region.activate();
  ASSERT_EQ(region.tileTotal(), 121);
  // The border is dropped only where the region goes on beyond the chunk. The chunk spans the full
  // height, so rows 0 and 10 are kept and 3 columns x 11 rows leave 33 tiles.
  region.update(*InteriorChunk(100), 0);
  // Chunk columns 1-3 land on region columns 4-6; the border columns 3 and 7 stay unmeasured.
  for (int column : {3, 7}) EXPECT_EQ(region.tileGet(5 * 11 + column).result.cell.flags, 0);
  EXPECT_FLOAT_EQ(region.tileGet(5 * 11 + 4).result.cell.defocus, 11);
  EXPECT_FLOAT_EQ(region.tileGet(5 * 11 + 6).result.cell.defocus, 13);
  EXPECT_EQ(region.tileGet(4).result.miniMapLevel, 25);  // 0 + 100 / 4
  // 33 tiles of support 100 at 11, 12 and 13: the support-weighted mean is 12.
  EXPECT_EQ(region.resultGet().weight, 33u * 50);
  EXPECT_EQ(region.resultGet().support, 33u * 100);
  EXPECT_FLOAT_EQ(region.resultGet().defocus, 12);
  EXPECT_EQ(region.resultGet().flags, kResultValid);
  // The texture falls by a quarter rounded toward minus infinity: 25 + floor(-25 / 4) = 18.
  region.update(*InteriorChunk(0), 0);
  EXPECT_EQ(region.tileGet(4).result.miniMapLevel, 18);

  Region idle;  // placed by no scene: not active, stores nothing
  idle.set(f.sensor, {0, 0, 4096, 3072}, {1024, 1024, 1024, 1024}, DEFAULT);
  idle.update(*InteriorChunk(100), 0);
  EXPECT_EQ(idle.tileGet(4).result.cell.flags, 0);
  EXPECT_EQ(idle.resultGet().flags, 0);
}

TEST(PDAFROIManager, DefaultBoxSitsAtTheCentreOfTheVisibleRect) {
  ROIManager rois;
  // With no size limits and no rectangle set, the box is a quarter of each side: (4096 - 1024) / 2
  // = 1536 and (3072 - 768) / 2 = 1152.
  const ROIManager::Roi roi = rois.getDefault({0, 0}, {0, 0}, {0, 0, 4096, 3072});
  EXPECT_TRUE(roi.rect == (Rect{1536, 1152, 1024, 768}));
  EXPECT_EQ(roi.type, DEFAULT);
}

TEST(PDAFROIManager, DefaultRoiIsHeldToItsSizeLimitsAboutItsCentre) {
  ROIManager rois;
  rois.defaultRoi.rect = {1000, 1000, 100, 2000};
  // The first pair is the minimum size and the second the maximum, where 0 sets no limit. The
  // width grows from 100 to 200 and the height shrinks from 2000 to 1000, both about the centre
  // (1050, 2000).
  const ROIManager::Roi roi = rois.getDefault({200, 200}, {0, 1000}, {0, 0, 4096, 3072});
  EXPECT_TRUE(roi.rect == (Rect{950, 1500, 200, 1000}));
}

TEST(PDAFROIManager, ATapWithAVisiblePartIsTheOnlyRoi) {
  SensorFixture f;
  ROIManager rois;
  // The part left of the sensor is cut off, so 300 columns from -100 become 200 from 0.
  rois.tapRoi.rect = {-100, 100, 300, 300};
  const ROIManager::Roi face{HUMAN_FACE, {}, {1000, 1000, 400, 400}, 7, 1};
  rois.categoryMask = 0xF;
  rois.setObjects(1, &face);
  ROIManager::Roi out[3]{};
  Rect processing{};
  ASSERT_EQ(rois.get(f.descr->tuning, 0, {0, 0, 4096, 3072}, 3, out, processing), 1);
  EXPECT_EQ(out[0].type, TAP);
  EXPECT_TRUE(out[0].rect == (Rect{0, 100, 200, 300}));
  EXPECT_TRUE(processing == (Rect{0, 0, 4096, 3072}));
}

TEST(PDAFROIManager, ObjectsAreTakenFromTheFirstEnabledCategoryOnly) {
  SensorFixture f;
  ROIManager rois;
  rois.intent = 1;  // faces use the face table: active at once
  rois.categoryMask = 0x3;
  const ROIManager::Roi list[] = {
      {HUMAN_FACE, {}, {1000, 1000, 400, 400}, 1, 1},
      {HUMAN_FACE, {}, {2000, 1000, 100, 100}, 2, 1},  // under 33 % of the first
      {HUMAN, {}, {100, 100, 600, 600}, 3, 1},         // another category
  };
  rois.setObjects(3, list);
  ROIManager::Roi out[3]{};
  Rect processing{};
  // The second face has 25 % of the first one's side and 6.25 % of its area, too small by either
  // measure. The larger human rectangle is not considered once the face category has supplied an
  // object.
  const int n = rois.get(f.descr->tuning, 0, {0, 0, 4096, 3072}, 3, out, processing);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(out[0].type, HUMAN_FACE);
  EXPECT_EQ(out[0].id, 1);
}

TEST(PDAFROIManager, SteadyObjectsBecomeActiveAfterFiveFramesOfFullOverlap) {
  ROIManager rois;
  rois.intent = 0;  // video: faces use the steady table
  const ROIManager::Roi face{HUMAN_FACE, {}, {1000, 1000, 400, 400}, 1, 1};
  // The first sighting has age 0 and each repeat at the same place adds 10. An object becomes
  // active on reaching 50, which takes six calls in all.
  const int32_t ages[] = {0, 10, 20, 30, 40, 50};
  for (int frame = 0; frame < 6; ++frame) {
    rois.setObjects(1, &face);
    EXPECT_EQ(rois.object(0).age, ages[frame]) << frame;
    EXPECT_EQ(rois.object(0).active, frame == 5 ? 1 : 0) << frame;
  }
  // A null list is accepted with a count of 0, and it clears the stored objects.
  rois.setObjects(0, nullptr);
  EXPECT_EQ(rois.object(0).type, NOTSET);
}

}  // namespace
}  // namespace PDAF
