// The gain grid and the vision kernels in the vision test image. The grid is judged against its
// closed form for identity tables (slope S everywhere); the kernels' results on the image's core
// against the same kernels built for this processor, bit for bit.
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "q6isp/tests/q6isp_vision/vs_kernel_cases.h"
#include "q6isp/tests/q6isp_vision/vs_scenario.h"

namespace {

using vs_test::VisionFilters;
constexpr int kNodes = 65, kTiles = 48, kRowStride = 8 * kNodes;

class HppGrid : public VisionFilters {
 protected:
  /// The 65 nodes of tile `tile` (row-major, 8 a row) of the grid in the staging area.
  std::array<uint16_t, kNodes> Node(int tile) {
    std::array<uint16_t, kNodes> nodes;
    const uint64_t at = stage_ + 2 * ((tile / 8) * kRowStride + (tile % 8) * kNodes);
    std::memcpy(nodes.data(), Bytes(at, sizeof nodes).data(), sizeof nodes);
    return nodes;
  }
};
using VisionKernels = VisionFilters;

TEST_F(HppGrid, IdentityCurvesAtScaleTwoAndMinusTwo) {
  // Scale 2, gain 8: slope 1/16,384 and D = 2; roll-off from q = 44 to h = 63 by 1 − (i − 43)/21;
  // node 64 at 10.24.
  std::array<uint16_t, kNodes> rising;
  for (int i = 0; i < kNodes; ++i) {
    const double fall = i >= 44 && i <= 63 ? 1.0 - (i - 43) / 21.0 : 1.0;
    rising[i] = static_cast<uint16_t>(std::floor(2.0 * fall * (i == 64 ? 10.24 : 1024.0) + 0.5));
  }
  for (const uint64_t curves : {0, 1}) {
    ASSERT_EQ(Step("vshpp", std::bit_cast<uint32_t>(8.0f), std::bit_cast<uint32_t>(2.0f), curves),
              0u);
    for (int t = 0; t < kTiles; ++t) EXPECT_EQ(Node(t), rising) << t;
  }
  // Scale −2, gain 64: D = 1.3 with no roll-off; node 63 at 512, node 64 at 10.24.
  ASSERT_EQ(Step("vshpp", std::bit_cast<uint32_t>(64.0f), std::bit_cast<uint32_t>(-2.0f), 0), 0u);
  const std::array<uint16_t, kNodes> flat = Node(47);
  for (int i = 0; i <= 62; ++i) EXPECT_EQ(flat[i], 1'331) << i;
  EXPECT_EQ(flat[63], 666);
  EXPECT_EQ(flat[64], 13);
}

TEST_F(VisionKernels, GiveTheBitsOfThisProcessorsBuild) {
  for (const uint32_t seed : {1u, 2u, 3u}) {
    ASSERT_EQ(Step("vskern", seed), 0u);
    std::vector<std::byte> here(vs_kernels::kResultBytes);
    vs_kernels::Run(seed, here);
    const std::span<std::byte> there = Bytes(stage_, vs_kernels::kResultBytes);
    EXPECT_TRUE(std::equal(here.begin(), here.end(), there.begin())) << "seed " << seed;
  }
}

}  // namespace
