// The occlusion comparison's two steps against closed forms.
#include <array>

#include <gtest/gtest.h>

#include "q6isp/filters/Algorithm/FingerOcclusionDetection/FOD.h"

namespace {

TEST(FingerOcclusion, AreaResizeAveragesTheCoveredCells) {
  std::array<float, 8 * 8> source{};
  for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<float>(i % 8);  // column index
  std::array<float, 16> out{};
  float whole[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  ASSERT_EQ(FOD::Resize2(source.data(), 8, 8, 4, 4, out.data(), whole), 1);
  for (size_t i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(out[i], 2 * i + 0.5f);  // mean of two columns
  // One source column a cell, shifted by half a column: [0.5, 1.5) takes half of 0 and of 1.
  float shifted[4][2] = {{0.0625f, 0}, {0.5625f, 0}, {0.0625f, 1}, {0.5625f, 1}};
  ASSERT_EQ(FOD::Resize2(source.data(), 8, 8, 4, 4, out.data(), shifted), 1);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FLOAT_EQ(out[3], 3.5f);
  // Enlargement and a corner off the rectangle are refused, the destination untouched.
  out.fill(-1);
  float small[4][2] = {{0, 0}, {0.25f, 0}, {0, 0.25f}, {0.25f, 0.25f}};
  EXPECT_EQ(FOD::Resize2(source.data(), 8, 8, 4, 4, out.data(), small), 0);
  float skewed[4][2] = {{0, 0}, {1, 0}, {0.1f, 1}, {1, 1}};
  EXPECT_EQ(FOD::Resize2(source.data(), 8, 8, 4, 4, out.data(), skewed), 0);
  EXPECT_EQ(out[0], -1);
  // Corners are clamped to the source.
  float beyond[4][2] = {{-1, -1}, {2, -1}, {-1, 2}, {2, 2}};
  EXPECT_EQ(FOD::Resize2(source.data(), 8, 8, 4, 4, out.data(), beyond), 1);
  EXPECT_FLOAT_EQ(beyond[3][0], 1.0f);
}

TEST(FingerOcclusion, PatternComparison) {
  std::array<std::array<float, 16>, 8> sets{};
  for (size_t i = 0; i < 16; ++i) {
    for (size_t p = 0; p < 8; ++p)
      sets[p][i] = 30000.0f + 100.0f * static_cast<float>((i * 7 + p % 4) % 5);
  }
  auto same = sets;
  for (size_t p = 0; p < 4; ++p) same[p + 4] = same[p];
  EXPECT_EQ(
      FOD::OcclusionDetection(same[0].data(), same[1].data(), same[2].data(), same[3].data(),
                              same[4].data(), same[5].data(), same[6].data(), same[7].data(), 4, 4),
      0u);
  // One set brighter by a constant: the means differ, the patterns do not.
  auto brighter = same;
  for (size_t p = 4; p < 7; ++p) {
    for (float& v : brighter[p]) v += 1000.0f;
  }
  const float factor = static_cast<float>(4.0 / (3.0 * brighter[7][0] / 65536.0 + 1.0));
  const unsigned shifted = FOD::OcclusionDetection(
      brighter[0].data(), brighter[1].data(), brighter[2].data(), brighter[3].data(),
      brighter[4].data(), brighter[5].data(), brighter[6].data(), brighter[7].data(), 4, 4);
  EXPECT_NEAR(shifted, static_cast<unsigned>(0.4f * 1000.0f * factor), 2);
  EXPECT_EQ(
      FOD::OcclusionDetection(nullptr, same[1].data(), same[2].data(), same[3].data(),
                              same[4].data(), same[5].data(), same[6].data(), same[7].data(), 4, 4),
      0u);
}

}  // namespace
