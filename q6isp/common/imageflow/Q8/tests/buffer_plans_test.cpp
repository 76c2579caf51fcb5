// The colour back-end tiles' sizes and layout and the raw buffers' side band, against values
// worked out by hand from the planning rules.
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/Q8/buffer_planning.h"

namespace {

using imageflow_q8::ClrBeTilePlan;
using imageflow_q8::PlanClrBeTiles;
using imageflow_q8::PlanRaw;

struct TileSizeCase {
  uint32_t lineBytes, lines, format;
  uint32_t expected;
};

// m = round(tan(1 deg * 6.28/360) * x/2 + 4.5), v = min(2m, h/2), L = 4 (round((v+15)/8 + 0.5) +
// 2), size = (L + 2L) S for the 4:2:0 formats, (L + L) S for the others, S = roundup128(x).
TEST(ClrBeTileMCacheSize, FollowsTheRotationMarginRule) {
  const TileSizeCase cases[] = {
      {1000, 100, 0, 3 * 32 * 1024},   // m 13, v 26, t 41, L 32, S 1024.
      {3840, 2160, 0, 3 * 56 * 3840},  // m 38, v 76, L 56: 645,120.
      {4096, 2304, 0, 3 * 56 * 4096},  // m 40, v 80, L 56: 688,128.
      {3840, 2160, 1, 2 * 56 * 3840},  // Not 4:2:0: 430,080.
      {1000, 20, 0, 3 * 24 * 1024},    // v is h/2 = 10: t 25, L 4 (round(3.625) + 2) = 24.
      {900, 100, 18, 3 * 28 * 1280},   // Packed: x = 1200, S 1280; m 12, v 24, t 39, L 28.
  };
  for (const TileSizeCase& c : cases) {
    EXPECT_EQ(CImageFlowQ8::ComputeClrBeTileM$Size(c.lineBytes, c.lines, c.format, 1.0), c.expected)
        << c.lineBytes << " x " << c.lines << ", format " << c.format;
  }
}

TEST(ClrBeTileMCacheSize, WrapsTwiceLAt16BitsAndTheProductAt32Bits) {
  // x = 4,000,000 bytes, h large: m = round(0.0174461 * 2e6 + 4.5), v = 2m; L = 4 (round((v + 15)
  // / 8 + 0.5) + 2). Worked in the test from the same rule in 64 bits, then wrapped to 16 and 32.
  const double m = std::round(std::tan(6.28 / 360.0) * 2'000'000.0 + 4.5);
  const double t = 2 * m + 15;
  const uint64_t l = 4 * (static_cast<uint64_t>(std::round(t / 8.0 + 0.5)) + 2);
  ASSERT_GT(l, 32'768u) << "the case must reach the wrap";
  const uint64_t size = (l + (2 * l) % 65'536) * 4'000'000;
  EXPECT_EQ(CImageFlowQ8::ComputeClrBeTileM$Size(4'000'000, 4'000'000, 0, 1.0),
            static_cast<uint32_t>(size));
}

TEST(ClrBeTilePlan, LaysOutBothPlanesOfA4KFrame) {
  // 3840 x 2160, 8 bits, format 0, 3176 tile lines: A 512, B 276,480, C 138,240, R = D = 3840,
  // W 121, q0 2, q1 1, T0 794, T1 397.
  const ClrBeTilePlan plan = PlanClrBeTiles(3840, 2160, 0, 8, 3176);
  EXPECT_EQ(plan.lineBytes, 3840u);
  EXPECT_EQ(plan.planes[0].size, 276'480u + ((794u + 2) * 4 + 404) * 3840 + 512);
  EXPECT_EQ(plan.planes[1].size, 138'240u + ((1u + 100 + 397) * 4 + 4) * 3840 + 512);
  for (const vrn::PlaneFormat& plane : plan.planes) {
    EXPECT_EQ(plane.stride, 3840u);
    EXPECT_EQ(plane.alignment, 512u);
  }
  EXPECT_EQ(plan.compression[0].header_stride, 512u);
  EXPECT_EQ(plan.compression[0].header_size, 276'480u);
  EXPECT_EQ(plan.compression[0].payload_size, 3840u * 2160);
  EXPECT_EQ(plan.compression[1].header_size, 138'240u);
  EXPECT_EQ(plan.compression[1].payload_size, 3840u * 2160 / 2);
  EXPECT_EQ(plan.compression[0].valid, 1u);
}

TEST(ClrBeTilePlan, AZeroWidthDividesByNothing) {
  // W = 0: q0 and q1 are 0, and nothing traps.
  const ClrBeTilePlan plan = PlanClrBeTiles(0, 16, 1, 10, 0);
  EXPECT_EQ(plan.lineBytes, 0u);
  EXPECT_EQ(plan.planes[0].stride, 0u);
}

TEST(RawPlan, CarriesThePhaseDetectionSideBandOnEveryLine) {
  // Width 4000: ((4000 + 127) >> 5) & ~3 = 128, a side band of 128 bytes a line.
  const auto plan = PlanRaw(true, 5000, 4000, 3000);
  EXPECT_TRUE(plan.sideBand);
  EXPECT_EQ(plan.plane.size, 3000u * (5000 + 128));
  EXPECT_EQ(plan.plane.alignment, 128u);
  EXPECT_EQ(plan.plane.stride, 128u);
  EXPECT_EQ(plan.compression[0].header_size, 128u * 3000);
  EXPECT_EQ(plan.compression[0].payload_offset, 128u * 3000);
  EXPECT_EQ(plan.compression[0].payload_size, 5000u * 3000);

  const auto plain = PlanRaw(false, 5000, 4000, 3000);
  EXPECT_FALSE(plain.sideBand);
  EXPECT_EQ(plain.plane.size, 3000u * 5000);
  EXPECT_EQ(plain.plane.alignment, 64u);
  EXPECT_EQ(plain.plane.stride, 5000u);
}

TEST(PyramidPlan, HalvesEachLevelInTheOutputFormatsLineBytes) {
  // Format 19 packs three pixels in four bytes: level 1 of 3000 pixels is 4 * 500 = 2000 bytes.
  const auto packed = imageflow_q8::PlanPyramid(3000, 2000, 4, 19, true);
  EXPECT_EQ(packed.levels, 4u);
  EXPECT_EQ(packed.y[0].stride, 2048u);
  EXPECT_EQ(packed.y[0].size, 2048u * 1000);
  EXPECT_EQ(packed.uv[0].stride, 4096u) << "UV level 0 keeps the full width";
  EXPECT_EQ(packed.scale0.stride, 4096u);
  EXPECT_EQ(packed.scale0.size, 4096u * 2000);

  // No size: the largest input, 4224 x 3184; 16-bit pixels; levels capped at four; no scale 0
  // makes the first UV level a 128-byte stand-in.
  const auto largest = imageflow_q8::PlanPyramid(0, 0, 6, 18, false);
  EXPECT_EQ(largest.levels, 4u);
  EXPECT_EQ(largest.y[3].stride, (2 * (4224u >> 4) + 127) / 128 * 128);
  EXPECT_EQ(largest.y[3].size, largest.y[3].stride * (3184u >> 4));
  EXPECT_EQ(largest.uv[0].size, 128u);
  EXPECT_EQ(largest.uv[1].size, 4224u * (3184u >> 2));
}

/// Algorithm control's answer by the board's rule: ceil(H / 2^k) lines of ceil(W / 2^k) bytes
/// below `levels`, the last level's from there on.
sMsMbnrM$ConfigInfo Levels(uint32_t w, uint32_t h, uint32_t levels) {
  sMsMbnrM$ConfigInfo info{};
  info.levels = static_cast<uint8_t>(levels);
  for (uint32_t k = 0; k < 6; ++k) {
    const uint32_t shift = k < levels ? k : levels;
    info.lines[k] = static_cast<uint16_t>((h + (1u << shift) - 1) >> shift);
    info.bytes[k] = (w + (1u << shift) - 1) >> shift;
  }
  return info;
}

TEST(MBNRPlan, TakesTheLowBufferFromBothAnswersAndTheHighFromTheFiveLevels) {
  const auto plan = imageflow_q8::PlanMBNR(Levels(4224, 3176, 5), Levels(4224, 3176, 2));
  // Low: level 5 of the 2-level answer (794 lines of 1056 bytes, stride 1152), level 0 of the
  // 5-level one (3176 of 4224).
  EXPECT_EQ(plan.low[0].size, 794u * 1152);
  EXPECT_EQ(plan.low[1].size, 3176u * 4224);
  // High: levels 1 to 4 of the 5-level answer.
  const uint64_t high[4] = {1588u * 2176, 794u * 1152, 397u * 640, 199u * 384};
  for (size_t j = 0; j < 4; ++j) EXPECT_EQ(plan.high[j].size, high[j]) << j;
  for (const auto& plane : plan.high) EXPECT_EQ(plane.alignment, 64u);
}

}  // namespace
