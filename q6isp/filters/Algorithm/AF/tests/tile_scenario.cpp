// The focus tiles in the capture loop. The road's statistics carry no tile sets (the header's tile
// section stays 0), so the scenario gives the statistics model an integral image with one tile of
// object 0 and sets the header words that announce face tiles. A scan then decides on the tiles:
// the face set is never scored and decides nothing, so object 0's tile does, over a patch of its
// own depth outside the AF windows.
#include <cstdint>
#include <cstring>
#include <vector>

#include "q6isp/filters/Algorithm/AF/tests/focus_loop.h"
#include "rig/devices/camera/scene/af_statistics.h"

namespace {

using namespace std::chrono_literals;
namespace scene = rig::camera::scene;

// Header words of the statistics block that the model leaves 0.
constexpr size_t kFaceSize = 0xFC;                    ///< Width << 16 | height of the face window.
constexpr size_t kObjectEnable = 0x21C;               ///< u32 per object, 1 = on.
constexpr size_t kTileCount = 0x2EC;                  ///< u32 per object.
constexpr uint32_t kFaceWindow = 1200u << 16 | 800u;  ///< Diagonal 1,442: above 10.8 cells of 128.

void Put32(std::vector<std::byte>& block, size_t offset, uint32_t value) {
  std::memcpy(block.data() + offset, &value, sizeof value);
}

class FocusTiles : public focus_test::LoopScenario {};

TEST_F(FocusTiles, AScanOnFaceTilesDecidesOnTheTileOverItsOwnPatch) {
  // The windows (4 x 4 over the central half) see the plane at 142; the tile, 2 x 2 cells of 128
  // engine pixels at the block's top-left corner, sees a patch at 100 that no window reaches.
  constexpr double kPlane = 142, kPatch = 100;
  scene::AFIntegralGrid grid{.firstColumn = 0, .lastColumn = 1536, .cellWidth = 128, .rows = 8};
  grid.tiles.push_back({.column = 1, .row = 1, .columns = 2, .rows = 2});
  rig.statistics.setup().integral = grid;
  rig.inject = [](std::vector<std::byte>& block) {
    Put32(block, kFaceSize, kFaceWindow);
    Put32(block, kObjectEnable + 4, 1);
    Put32(block, kTileCount + 4, 1);
  };
  Start(kPlane);
  rig.focus.Add({.area = {0, 0, 0.2, 0.25}, .inFocus = kPatch, .contrast = 64, .meanLuma = 128});
  ASSERT_EQ(rig.Step("afhist", 0, 1), 0u);
  ASSERT_EQ(rig.Step("afstats", 0, 1), 0u);
  ASSERT_EQ(rig.Step("afswitch", 0, 1u << 4), 0u);  // Switch 4: face tiles.
  ASSERT_EQ(rig.Step("afmode", 0, 1), 0u);
  ASSERT_EQ(rig.Step("oneshot", 0), 0u);
  bool scanning = false, ended = false;
  for (int i = 0; i < 60 && !ended; ++i) {
    Frame();
    scanning = scanning || Section().focusStatus == 1u;
    ended = scanning && Section().focusStatus == 0u;
  }
  ASSERT_TRUE(ended) << "the scan did not end";
  EXPECT_NEAR(Section().bestScanPos, kPatch, 1.0) << "the tile's patch, not the windows' plane";
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_NEAR(rig.LensIn(0us), kPatch, 1.5) << "the lens model's logical position";
}

}  // namespace
