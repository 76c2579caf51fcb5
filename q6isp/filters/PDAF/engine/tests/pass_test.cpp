// The pixel pass on AFE records of a modelled scene: per-tile defocus against the scene's depth
// truth, the flat tiles refused, and the 8-lane pass giving the scalar pass's output bit for bit.
#include <cmath>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "q6isp/filters/PDAF/engine/PixelEngine.h"
#include "q6isp/filters/PDAF/engine/tests/pixel_fixture.h"

namespace {

using namespace pixel_test;
using PDAF::PixelEngine::TileResult;
namespace flags = PDAF::PixelEngine::tile_flags;

/// Left of the chunk in focus at 90, right at 200, two tile columns of flat background between.
struct DepthScene {
  // Both the records and the update's header use this lens position, so the expected defocus is 90
  // - 120 = -30 left of the gap and 200 - 120 = 80 right of it.
  static constexpr double kLens = 120;
  rig::camera::scene::FocusScene scene;
  // The conversion numbers and frame size repeat those of Descriptor(); if they differed, the
  // records would be encoded on another scale than the one the engine is set up with.
  rig::camera::PhaseSiteEncoder encoder{
      {.conversion = {kConversion[0], kConversion[1], kConversion[2], kConversion[3]},
       .frameWidth = 4224,
       .frameHeight = 3024}};

  // Left edge of a tile column as a fraction of the frame width, the unit of the scene's areas:
  // column 7 starts at (818 + 672) / 4224, about 0.353.
  static double EdgeX(int32_t column) { return (kCropX + column * kTile) / 4224.0; }

  DepthScene() {
    scene.Add({.area = {0, 0, EdgeX(7), 1}, .inFocus = 90, .contrast = 64});
    scene.Add({.area = {EdgeX(9), 0, 1, 1}, .inFocus = 200, .contrast = 64});
  }
  std::vector<uint16_t> Plane(const PDAF::Rect& window) const {
    // Sites carry frame coordinates, so two overlapping windows sample the scene at the same
    // places.
    return AfePlane(LayoutOf(Descriptor()), window, [this](const rig::camera::PhaseSite& site) {
      return encoder.Encode(site, scene, kLens);
    });
  }
};

// The windows and the lens must be in the update before UpdateSetup runs, since it prepares the
// context from them. An empty second window means one unit.
std::unique_ptr<PDAF::Update> ChunkFor(uint32_t mode, const PDAF::Rect afe[2]) {
  auto update = ChunkUpdate(static_cast<uint16_t>(DepthScene::kLens));
  update->frame.afe.windows[0] = afe[0];
  update->frame.afe.windows[1] = afe[1];
  const PDAF::MiniMap none{};
  PDAF::UpdateSetup(SensorOf(Descriptor()), mode, PDAF::DEFAULT, false, 0, none, *update);
  return update;
}

class PixelPass : public testing::Test {
 protected:
  DepthScene depth;
};

TEST_F(PixelPass, TileDefocusFollowsTheSceneDepth) {
  const PDAF::Rect afe[2] = {ChunkUpdate(0)->tileRect, {}};
  auto update = ChunkFor(2, afe);
  const std::vector<uint16_t> plane = depth.Plane(afe[0]);
  PDAF::PixelEngine::Process_x1(plane.data(), update->context);

  for (int32_t y = 0; y < kTilesY; ++y) {
    for (int32_t x = 0; x < kTilesX; ++x) {
      SCOPED_TRACE(testing::Message() << "tile " << x << ", " << y);
      const TileResult::CellSlot& slot = update->context.output.tiles[y * kTilesX + x].cell;
      if (x == 7 || x == 8) {
        // Both bits are masked and only kUntextured may remain: a tile that is also valid fails,
        // while other flags are ignored.
        EXPECT_EQ(slot.flags & (flags::kUntextured | flags::kValid), flags::kUntextured);
        continue;
      }
      const double truth = (x < 7 ? 90 : 200) - DepthScene::kLens;
      EXPECT_EQ(slot.flags & flags::kValid, flags::kValid);
      EXPECT_NEAR(slot.defocus, truth, 1.5);
    }
  }
  EXPECT_EQ(update->context.output.lensPosition, 120u);
}

TEST_F(PixelPass, VectorPassGivesTheScalarOutput) {
  const PDAF::Rect afe[2] = {ChunkUpdate(0)->tileRect, {}};
  auto scalar = ChunkFor(2, afe);
  auto vector = ChunkFor(2, afe);
  // Set after the set-up, this is the one difference between the two updates; each has its own
  // context, so neither pass sees the other's sums.
  vector->context.engineImpl = PDAF::PixelEngine::kEngineVector;
  const std::vector<uint16_t> plane = depth.Plane(afe[0]);
  PDAF::PixelEngine::Process_x1(plane.data(), scalar->context);
  PDAF::PixelEngine::Process_x1(plane.data(), vector->context);
  // A byte comparison is stricter than comparing floats: 0.0 and -0.0 differ, and padding counts
  // too, which ChunkUpdate has zeroed in both.
  EXPECT_EQ(std::memcmp(&scalar->context.output, &vector->context.output,
                        sizeof(PDAF::PixelEngine::Output)),
            0);
  EXPECT_EQ(
      std::memcmp(scalar->context.cells, vector->context.cells, sizeof(scalar->context.cells)), 0);
}

// Two units share each row: unit 0's even number of columns hands the toggle on unchanged, so both
// forms agree, and the two units together give the one-unit result.
TEST_F(PixelPass, DualUnitsSplitTheRowsAndAgreeWithOneUnit) {
  const PDAF::Rect crop = ChunkUpdate(0)->tileRect;
  // The windows span x 818 to 1402 and 1386 to 2354, overlapping by 16 pixels. Their middle, 1394,
  // is on the 8-pixel grid and is the left edge of tile column 6, so unit 0 takes 576 / 8 = 72
  // cell columns.
  const PDAF::Rect afe[2] = {{crop.x, crop.y, 6 * kTile + 8, crop.h},
                             {crop.x + 6 * kTile - 8, crop.y, crop.w - 6 * kTile + 8, crop.h}};
  auto scalar = ChunkFor(3, afe);
  auto vector = ChunkFor(3, afe);
  vector->context.engineImpl = PDAF::PixelEngine::kEngineVector;
  const std::vector<uint16_t> plane0 = depth.Plane(afe[0]), plane1 = depth.Plane(afe[1]);
  PDAF::PixelEngine::Process_x2(plane0.data(), plane1.data(), scalar->context);
  PDAF::PixelEngine::Process_x2(plane0.data(), plane1.data(), vector->context);
  EXPECT_EQ(std::memcmp(&scalar->context.output, &vector->context.output,
                        sizeof(PDAF::PixelEngine::Output)),
            0);

  const PDAF::Rect whole[2] = {crop, {}};
  auto single = ChunkFor(2, whole);
  const std::vector<uint16_t> plane = depth.Plane(crop);
  PDAF::PixelEngine::Process_x1(plane.data(), single->context);
  EXPECT_EQ(
      std::memcmp(scalar->context.cells, single->context.cells, sizeof(single->context.cells)), 0);
}

TEST_F(PixelPass, ModesARoutineDoesNotServeLeaveOnlyTheLensPosition) {
  const PDAF::Rect afe[2] = {ChunkUpdate(0)->tileRect, {}};
  const std::vector<uint16_t> plane = depth.Plane(afe[0]);
  for (const uint32_t mode : {1u, 2u, 4u}) {
    auto update = ChunkFor(mode, afe);
    // Written again after the set-up, so that the pass is certain to see the mode under test.
    update->context.inputMode = mode;
    PDAF::PixelEngine::Process_x2(plane.data(), plane.data(), update->context);
    const auto* bytes = reinterpret_cast<const uint8_t*>(&update->context.output);
    EXPECT_EQ(update->context.output.lensPosition, 120u);
    // The first 4 bytes are skipped because they hold lensPosition, which is 120 here; moving that
    // field within Output would break this check.
    EXPECT_TRUE(std::all_of(bytes + 4, bytes + sizeof(PDAF::PixelEngine::Output),
                            [](uint8_t b) { return b == 0; }))
        << "mode " << mode;
  }
}

}  // namespace
