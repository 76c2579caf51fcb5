// The statistics rectangles: the host's thousandths against the view and the raw image, the
// inverse, the view itself, and the reference camera's scale by session.
#include "q6isp/controller/target/Q4/stat_rects.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/controller/target/Q4/tests/rect_expect.h"

namespace q6isp {
namespace {

using geometry_test::ExpectNormalized;
using geometry_test::ExpectRect;
using geometry_test::N;
using geometry_test::R;

// The whole 4000 × 3000 view: a window placed and read back loses what the fours cut.
TEST(StatRects, ViewWindowsRoundTrip) {
  const wire::sBTRect v = R(0, 0, 4000, 3000);
  const wire::sBTRect ae = NormalizedViewToStat(v, N(125, 250, 500, 401));
  ExpectRect(ae, 500, 748, 2000, 1200);
  ExpectNormalized(StatToNormalizedView(v, ae), 125, 249, 500, 400);
  const wire::sBTRect awb = NormalizedViewToStat(v, N(131, 263, 401, 303));
  ExpectRect(awb, 524, 788, 1604, 908);
  ExpectNormalized(StatToNormalizedView(v, awb), 131, 262, 401, 302);
  // Against a view half the size, the same window reads twice as large.
  ExpectNormalized(StatToNormalizedView(R(0, 0, 2000, 1500), awb), 262, 525, 802, 605);
}

TEST(StatRects, ViewWindowsStayInsideAndAtLeastFour) {
  const wire::sBTRect v = R(100, 200, 1000, 800);
  ExpectRect(NormalizedViewToStat(v, N(900, 0, 500, 0)), 1000, 200, 100, 4);
  ExpectRect(NormalizedViewToStat(v, N(0, 0, 0, 0)), 100, 200, 4, 4);
  // Origins before the view read as 0; sizes beyond it as 1000; an empty view as nothing.
  ExpectNormalized(StatToNormalizedView(v, R(0, 0, 2000, 400)), 0, 0, 1000, 500);
  ExpectNormalized(StatToNormalizedView(R(0, 0, 0, 0), R(5, 5, 5, 5)), 0, 0, 0, 0);
}

TEST(StatRects, RawWindowsAreFoursOfTheRawImage) {
  ExpectRect(NormalizedRawToStat(4000, 3000, N(333, 333, 0, 1)), 1332, 996, 4, 4);
  ExpectRect(NormalizedRawToStat(4000, 3000, N(0, 0, 1000, 1000)), 0, 0, 4000, 3000);
}

TEST(StatRects, ViewFollowsTheCropThroughTheFscl) {
  sDSCZoomGeometry g{};
  g.fesCrop = R(1000, 750, 2000, 1500);
  g.fsclOutputSize[0] = 2000;
  g.fsclOutputSize[1] = 1500;
  ExpectRect(StatView(g, R(429, 322, 1142, 856)), 1429, 1072, 1142, 856);
  // Side by side the FSCL crop's origin is in half units too: the whole sum is shifted.
  g.sbsShift = 1;
  g.fesCrop = R(500, 750, 1000, 1500);
  g.fsclOutputSize[0] = 1000;
  ExpectRect(StatView(g, R(100, 0, 500, 1500)), (500 + 100) * 2, 750, 1000, 1500);
  g.fsclOutputSize[0] = 0;
  ExpectRect(StatView(g, R(100, 0, 500, 1500)), 1000, 750, 0, 1500);
}

struct ScaleCase {
  uint32_t mask;
  uint32_t channel;
  float scale;
};

TEST(StatRects, ReferenceCameraScaleBySession) {
  const uint16_t tele[6] = {2048, 4096, 1024, 1024, 8192, 1024};
  const uint16_t wide[6] = {512, 2048, 1024, 1024, 256, 1024};
  const ScaleCase cases[] = {
      {0x3, 1, 1024.0f / 4096},
      {0x3, 4, 256.0f / 1024},
      {0x3, 0, 1.0f},
      {0x13, 1, 1024.0f * 1024 / (4096.0f * 2048)},
      {0x11, 0, 1024.0f / 512},
      {0x11, 2, 1.0f},
      {0x6, 4, 8192.0f * 256 / (1024.0f * 1024)},
      {0x6, 0, 2048.0f / 1024},
      {0xC, 3, 1.0f},
  };
  for (const ScaleCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mask << " " << c.channel);
    EXPECT_FLOAT_EQ(RefCamScale(c.mask, c.channel, tele, wide), c.scale);
  }
  const uint16_t none[6] = {};
  EXPECT_FLOAT_EQ(RefCamScale(0x3, 1, none, wide), 1.0f);
  EXPECT_FLOAT_EQ(RefCamScale(0x11, 1, tele, none), 1.0f);
  EXPECT_FLOAT_EQ(RefCamScale(0x2, 4, none, wide), 1.0f);
}

}  // namespace
}  // namespace q6isp

namespace q6isp {
namespace {

// 10 bits: s = 6; white 1023 fills to 0xFFFF; black 64 → 4096: range 61440, g = 4369, gain 3840.
TEST(FocusBlackLevel, InvertsTheRangeAndGivesNothingForAnEmptyOne) {
  const uint64_t range = ((uint64_t{1023} << 6) | (1023 >> 4)) - (64u << 6) + 1;
  const uint64_t g = ((uint64_t{1} << 32) / range >> 4) & 0xFFFF;
  const FocusBlackLevel f = FocusBlackLevelOf(64, 1023, 10);
  EXPECT_EQ(f.offset, 64u << 6);
  EXPECT_EQ(f.gain, ((uint64_t{1} << 24) / g) & 0xFFFF);
  EXPECT_EQ(f.gain, 3840);
  // Black above white: no range, no gain.
  EXPECT_EQ(FocusBlackLevelOf(2000, 1023, 10).gain, 0);
  // A range of one sample: 2^32 / 1 >> 4 keeps 0 in 16 bits, so g is 0 too.
  EXPECT_EQ(FocusBlackLevelOf(0, 0, 16).gain, 0);
}

}  // namespace
}  // namespace q6isp
