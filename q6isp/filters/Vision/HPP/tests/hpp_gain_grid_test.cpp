// The gain grid against closed forms: with identity tables and curve the composed curve is
// F(v) = min(S·v, 65,535), so the slope is S everywhere and every node follows from the gain
// slope table, the roll-off and the factors alone.
#include "q6isp/filters/Vision/HPP/hpp_gain_grid.h"

#include <array>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr int kOutStride = 8 * hpp::kNodes + 7;  // Tile rows apart by more than a row of tiles.
constexpr int kTiles = hpp::kTileRows * hpp::kTileColumns;

struct Tables {
  std::array<uint32_t, hpp::kTableNodes> lutA, lutIn, lutB;
};

Tables Identity() {
  Tables t;
  for (int k = 0; k < hpp::kTableNodes; ++k) t.lutA[k] = t.lutIn[k] = t.lutB[k] = 256 * k;
  return t;
}

std::vector<uint16_t> Grid(const Tables& t, const std::vector<uint16_t>& curves, int curveStride,
                           bool wide, bool useCurves, float gain, float scale) {
  std::vector<uint16_t> out(hpp::kTileRows * kOutStride, 0xBEEF);
  Zentra_hpp_compute(out.data(), kOutStride, curves.empty() ? nullptr : curves.data(), curveStride,
                     t.lutA.data(), t.lutIn.data(), t.lutB.data(), wide, useCurves, gain, scale);
  return out;
}

std::array<uint16_t, hpp::kNodes> TileOf(const std::vector<uint16_t>& out, int r, int c) {
  std::array<uint16_t, hpp::kNodes> tile;
  for (int i = 0; i < hpp::kNodes; ++i) tile[i] = out[r * kOutStride + hpp::kNodes * c + i];
  return tile;
}

/// Scale 2, gain 8: slope 1/16,384 gives D = 2; h = 63, q = trunc(65/√2 − 1.5) = 44, and nodes
/// 44-63 fall by 1 − (i − 43)/21; node 64 takes 10.24.
std::array<uint16_t, hpp::kNodes> ClosedFormScale2Gain8() {
  std::array<uint16_t, hpp::kNodes> want;
  for (int i = 0; i < hpp::kNodes; ++i) {
    double gain = 2.0;
    if (i >= 44 && i <= 63) gain *= 1.0 - (i - 43) / 21.0;
    want[i] = static_cast<uint16_t>(std::floor(gain * (i == 64 ? 10.24 : 1024.0) + 0.5));
  }
  return want;
}

TEST(HppGainGrid, IdentityScale2Gain8MatchesTheClosedFormInEveryTile) {
  const auto out = Grid(Identity(), {}, 0, false, false, 8.0f, 2.0f);
  const auto want = ClosedFormScale2Gain8();
  // The worked figures, as a second statement of the same closed form.
  EXPECT_EQ(want[0], 2048);
  EXPECT_EQ(want[43], 2048);
  const uint16_t falling[] = {1950, 1853, 1755, 1658, 1560, 1463, 1365, 1268, 1170, 1073,
                              975,  878,  780,  683,  585,  488,  390,  293,  195,  98};
  for (int i = 44; i <= 63; ++i) EXPECT_EQ(want[i], falling[i - 44]) << i;
  EXPECT_EQ(want[64], 20);
  for (int r = 0; r < hpp::kTileRows; ++r) {
    for (int c = 0; c < hpp::kTileColumns; ++c) EXPECT_EQ(TileOf(out, r, c), want) << r << c;
  }
  // Nothing between the tile rows is written.
  EXPECT_EQ(out[8 * hpp::kNodes], 0xBEEF);
}

TEST(HppGainGrid, NegativeScaleSkipsTheRollOffAndHalvesTheTopNode) {
  // Gain 64: slope 0.65/16,384, D = 1.3; node 63 takes 512, node 64 10.24.
  const auto out = Grid(Identity(), {}, 0, false, false, 64.0f, -2.0f);
  const auto tile = TileOf(out, 5, 7);
  for (int i = 0; i <= 62; ++i) EXPECT_EQ(tile[i], 1331) << i;
  EXPECT_EQ(tile[63], 666);
  EXPECT_EQ(tile[64], 13);
}

TEST(HppGainGrid, GainSelectsTheSlopeByItsBinaryExponent) {
  struct Case {
    float gain;
    double slope;  ///< × 2¹⁴.
  };
  // Scale 1: D = slope·16,384 and no roll-off changes nodes below q = 63.
  for (const Case c : {Case{1.0f, 1.35}, Case{8.0f, 1.0}, Case{64.0f, 0.65}, Case{512.0f, 0.3},
                       Case{5000.0f, 0.3}, Case{0.5f, 1.35 + (1.0 - 1.35) * (0.5 - 1) / 7}}) {
    const auto tile = TileOf(Grid(Identity(), {}, 0, false, false, c.gain, 1.0f), 0, 0);
    EXPECT_NEAR(tile[10], c.slope * 1024, 1.0) << c.gain;
  }
}

TEST(HppGainGrid, PerTileCurvesInWideRecords) {
  // Tile (r, c) has the curve k·v with k = 1 + (r·8 + c) mod 2 / 2: slopes 1 and 1.5 alternate.
  const int stride = 8 * hpp::kWideRecord + 3;
  std::vector<uint16_t> curves(hpp::kTileRows * stride, 0);
  for (int r = 0; r < hpp::kTileRows; ++r) {
    for (int c = 0; c < hpp::kTileColumns; ++c) {
      const bool steep = (r * 8 + c) % 2 == 1;
      for (int i = 0; i < hpp::kNodes; ++i) {
        curves[r * stride + c * hpp::kWideRecord + i] =
            static_cast<uint16_t>(std::min(65535.0, i * 1024.0 * (steep ? 1.5 : 1.0)));
      }
    }
  }
  const auto out = Grid(Identity(), curves, stride, true, true, 8.0f, 1.0f);
  for (int t = 0; t < kTiles; ++t) {
    const auto tile = TileOf(out, t / 8, t % 8);
    EXPECT_NEAR(tile[5], t % 2 == 1 ? 1536 : 1024, 2) << t;
  }
}

TEST(HppGainGrid, AFlatCurveAndOversizedTablesStayInBounds) {
  // A constant composed curve keeps one point: flat, zero slope, every node 0.
  std::vector<uint16_t> flat(hpp::kTileRows * 8 * hpp::kNodes, 30000);
  const auto zero = Grid(Identity(), flat, 8 * hpp::kNodes, false, true, 8.0f, 1.0f);
  for (int i = 0; i < hpp::kNodes; ++i) EXPECT_EQ(zero[i], 0) << i;
  // Table entries far above 65,536 read the tables' last interval (AddressSanitizer watches).
  Tables big = Identity();
  for (auto& x : big.lutA) x *= 8;
  for (auto& x : big.lutB) x *= 8;
  const auto out = Grid(big, {}, 0, false, false, 8.0f, 1.0f);
  for (int i = 0; i < hpp::kNodes; ++i) EXPECT_LE(out[i], 65535);
}

TEST(HppGainGrid, ScaleBelowOneHalvesTheInputLevels) {
  // S = 0.5 on identity tables equals S = 1 on a lutIn of half the levels.
  Tables half = Identity();
  for (auto& x : half.lutIn) x /= 2;
  EXPECT_EQ(Grid(Identity(), {}, 0, false, false, 8.0f, 0.5f),
            Grid(half, {}, 0, false, false, 8.0f, 1.0f));
}

}  // namespace
