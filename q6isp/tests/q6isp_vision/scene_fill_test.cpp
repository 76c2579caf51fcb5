// Scenes into planes: patches, chroma pairs, pyramid levels, both sample sizes and features, with
// the expected samples worked out here from the scenes' own numbers.
#include "q6isp/tests/q6isp_vision/scene_fill.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace vision_test {
namespace {

uint16_t Sample(const std::vector<std::byte>& plane, const PlaneLayout& layout, size_t x,
                size_t y) {
  const size_t at = layout.offset + y * layout.stride + x * layout.bytes;
  if (layout.bytes == 1) return static_cast<uint16_t>(plane.at(at));
  uint16_t sample;
  std::memcpy(&sample, plane.data() + at, sizeof sample);
  return sample;
}

/// 8 x 4 patches over a 1216 x 896 frame: patch (c, r) has Y 64 + 4c + 16r, Cb 96 + 8c, Cr 96 +
/// 16r.
std::vector<ScenePatch> Patches() {
  std::vector<ScenePatch> patches;
  for (uint16_t r = 0; r < 4; ++r) {
    for (uint16_t c = 0; c < 8; ++c) {
      patches.push_back({static_cast<uint16_t>(64 + 4 * c + 16 * r),
                         static_cast<uint16_t>(96 + 8 * c), static_cast<uint16_t>(96 + 16 * r)});
    }
  }
  return patches;
}

TEST(SceneFill, PatchesReachEveryLevelAndSampleSizeAtTheirFramePositions) {
  const std::vector<ScenePatch> patches = Patches();
  const Scene scene{.width = 1216, .height = 896, .columns = 8, .rows = 4, .patches = patches};
  for (const uint8_t bytes : {uint8_t{1}, uint8_t{2}}) {
    SCOPED_TRACE(bytes);
    // Level 1 (608 x 448): a patch is 76 x 112 level pixels; 1216 / 2 = 608 samples a row.
    const PlaneLayout luma = LevelLayout(PlaneLayout::kLuma, 1216, 896, 1, bytes);
    EXPECT_EQ(luma.width, 608u);
    EXPECT_EQ(luma.stride, bytes == 1 ? 640u : 1216u);
    const PlaneLayout chroma = LevelLayout(PlaneLayout::kChroma, 1216, 896, 1, bytes, luma.size());
    std::vector<std::byte> plane(chroma.size(), std::byte{0xEE});
    ASSERT_TRUE(FillPlane(scene, luma, plane));
    ASSERT_TRUE(FillPlane(scene, chroma, plane));
    const uint16_t scale = bytes == 2 ? 256 : 1;
    for (uint16_t r = 0; r < 4; ++r) {
      for (uint16_t c = 0; c < 8; ++c) {
        const size_t x = 76 * c + 38, y = 112 * r + 56;
        EXPECT_EQ(Sample(plane, luma, x, y), (64 + 4 * c + 16 * r) * scale) << c << r;
        EXPECT_EQ(Sample(plane, chroma, x & ~size_t{1}, y / 2), (96 + 8 * c) * scale);
        EXPECT_EQ(Sample(plane, chroma, (x & ~size_t{1}) + 1, y / 2), (96 + 16 * r) * scale);
      }
    }
    // The last pixel of a patch and the first of the next.
    EXPECT_EQ(Sample(plane, luma, 75, 0), 64 * scale);
    EXPECT_EQ(Sample(plane, luma, 76, 0), 68 * scale);
    // The last row of a patch row and the first of the next, in luma and in chroma.
    EXPECT_EQ(Sample(plane, luma, 607, 111), (64 + 4 * 7) * scale);
    EXPECT_EQ(Sample(plane, luma, 607, 112), (64 + 4 * 7 + 16) * scale);
    EXPECT_EQ(Sample(plane, chroma, 1, 55), 96 * scale);
    EXPECT_EQ(Sample(plane, chroma, 1, 56), 112 * scale);
    EXPECT_EQ(Sample(plane, chroma, 1, 223), 144 * scale);
    EXPECT_EQ(chroma.rows(), 224u);
  }
}

TEST(SceneFill, FeaturesAreDrawnOverTheBackgroundOnTheirLevel) {
  // 360 x 200 of 16-bit 2000 with a plus at (30, 33): centre 40000, arms 20000 one pixel long.
  const SceneFeature features[] = {
      {.x = 30, .y = 33, .centre = 40'000, .arm = 20'000, .arm_length = 1},
      {.x = 359, .y = 199, .centre = 9'000}};
  const Scene scene{.width = 360, .height = 200, .y = 2'000, .features = features, .raw16 = true};
  const PlaneLayout full = LevelLayout(PlaneLayout::kLuma, 360, 200, 0, 2);
  std::vector<std::byte> plane(full.size());
  ASSERT_TRUE(FillPlane(scene, full, plane));
  EXPECT_EQ(Sample(plane, full, 30, 33), 40'000);
  for (const auto [x, y] : {std::pair{29, 33}, {31, 33}, {30, 32}, {30, 34}})
    EXPECT_EQ(Sample(plane, full, x, y), 20'000) << x << "," << y;
  EXPECT_EQ(Sample(plane, full, 31, 34), 2'000);
  EXPECT_EQ(Sample(plane, full, 359, 199), 9'000) << "a corner feature has its arms cut";

  // On level 1 the plus lies at (15, 16), and raw samples in an 8-bit plane keep their top byte.
  const PlaneLayout half = LevelLayout(PlaneLayout::kLuma, 360, 200, 1, 1);
  std::vector<std::byte> small(half.size());
  ASSERT_TRUE(FillPlane(scene, half, small));
  EXPECT_EQ(Sample(small, half, 15, 16), 40'000 >> 8);
  EXPECT_EQ(Sample(small, half, 0, 0), 2'000 >> 8);
}

TEST(SceneFill, ALayoutThatDoesNotFitWritesNothing) {
  const Scene scene{.width = 64, .height = 64};
  PlaneLayout layout = LevelLayout(PlaneLayout::kLuma, 64, 64, 0, 1);
  std::vector<std::byte> plane(layout.size() - 1, std::byte{0xEE});
  EXPECT_FALSE(FillPlane(scene, layout, plane));
  layout.stride = 32;  // Shorter than a row.
  EXPECT_FALSE(FillPlane(scene, layout, plane));
  layout = LevelLayout(PlaneLayout::kLuma, 64, 64, 0, 3);
  EXPECT_FALSE(FillPlane(scene, layout, plane));
  for (const std::byte b : plane) ASSERT_EQ(b, std::byte{0xEE});
}

}  // namespace
}  // namespace vision_test
