// The global motion estimate on grids shifted by known amounts, and the integer square root.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFEFDAssistQ8.h"

namespace {
constexpr int kRows = 24;
constexpr int kColumns = 32;

/// A smooth scene seen through the grid moved by (dx, dy) cells.
std::vector<float> Scene(float dx, float dy) {
  std::vector<float> grid(kRows * kColumns);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      const float x = static_cast<float>(c) - dx;
      const float y = static_cast<float>(r) - dy;
      grid[r * kColumns + c] = 500 + 200 * std::sin(x * 0.35f) + 150 * std::cos(y * 0.45f);
    }
  }
  return grid;
}

TEST(GlobalMotion, AShiftedSceneGivesItsShift) {
  struct Case {
    float dx, dy;
  };
  for (const Case c : {Case{0.3f, 0}, Case{0, -0.4f}, Case{0.2f, 0.25f}, Case{-0.5f, 0.1f}}) {
    const std::vector<float> previous = Scene(0, 0);
    const std::vector<float> current = Scene(c.dx, c.dy);
    float dx = 9;
    float dy = 9;
    EXPECT_EQ(computeLKOF(&dx, &dy, previous.data(), current.data(), kRows, kColumns), 1);
    EXPECT_NEAR(dx, c.dx, 0.05) << c.dx << "," << c.dy;
    EXPECT_NEAR(dy, c.dy, 0.05) << c.dx << "," << c.dy;
  }
}

// A flat grid (a lens cap) has no gradient: no motion rather than NaN or infinity.
TEST(GlobalMotion, AFlatGridShowsNoMotion) {
  const std::vector<float> flat(kRows * kColumns, 300.0f);
  const std::vector<float> other(kRows * kColumns, 310.0f);
  float dx = 9;
  float dy = 9;
  computeLKOF(&dx, &dy, other.data(), flat.data(), kRows, kColumns);
  EXPECT_EQ(dx, 0.0f);
  EXPECT_EQ(dy, 0.0f);
  // Gradient along x only (whole numbers, as the u16 records give): y is 0, x still measured.
  std::vector<float> previous(kRows * kColumns);
  std::vector<float> current(kRows * kColumns);
  for (int r = 0; r < kRows; ++r) {
    for (int c = 0; c < kColumns; ++c) {
      previous[r * kColumns + c] = std::round(4000 + 1000 * std::sin(c * 0.35f));
      current[r * kColumns + c] = std::round(4000 + 1000 * std::sin((c - 0.3f) * 0.35f));
    }
  }
  computeLKOF(&dx, &dy, previous.data(), current.data(), kRows, kColumns);
  EXPECT_NEAR(dx, 0.3f, 0.05);
  EXPECT_EQ(dy, 0.0f);
}

/// Statistics records of 8 u16, the luminance at index 3.
std::vector<uint16_t> Records(const std::vector<float>& grid) {
  std::vector<uint16_t> records(kRows * kColumns * 8);
  for (size_t i = 0; i < grid.size(); ++i) {
    records[i * 8 + 3] = static_cast<uint16_t>(std::lround(grid[i] * 16));
  }
  return records;
}

TEST(GlobalMotion, TheEstimateIsPerFrameSinceTheLastOne) {
  q6isp::sCAEFDExposureState state{};
  float dx = 9;
  float dy = 9;
  bool valid = false;
  computeMotionParameters(nullptr, 8, &state, &dx, &dy, &valid);
  EXPECT_FALSE(valid);

  const std::vector<uint16_t> first = Records(Scene(0, 0));
  computeMotionParameters(first.data(), 8, &state, &dx, &dy, &valid);  // frameID 0
  EXPECT_TRUE(valid);
  EXPECT_EQ(dx, 0.0f);
  EXPECT_EQ(dy, 0.0f);
  EXPECT_EQ(state.lastMotionFrame, 0u);

  const std::vector<uint16_t> moved = Records(Scene(0.6f, 0));
  state.frameID = 3;  // three frames since the last estimate
  computeMotionParameters(moved.data(), 8, &state, &dx, &dy, &valid);
  EXPECT_TRUE(valid);
  EXPECT_NEAR(dx, 0.2f, 0.03);
  EXPECT_EQ(state.lastMotionFrame, 3u);
  EXPECT_EQ(state.lastLumaGrid[5][7], moved[(5 * kColumns + 7) * 8 + 3]);
}

TEST(IntegerSquareRoot, FloorsTheRoot) {
  struct Case {
    uint32_t value, root;
  };
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{15, 3}, Case{16, 4}, Case{4096, 64},
                       Case{65535, 255}, Case{0xFFFE0001u, 65535}, Case{0xFFFFFFFFu, 65535}}) {
    EXPECT_EQ(sqrti(c.value), c.root) << c.value;
  }
}

}  // namespace
