// The pools' plane geometry, the local streaming buffer count and the pool report's slots, against
// values worked out by hand from the rules.
#include "q6isp/controller/buffer_geometry.h"

#include <gtest/gtest.h>

#include "q6isp/controller/zoom_limits_math.h"

namespace {

using namespace q6isp::controller;

struct OutputCase {
  const char* what;
  OutputRequest request;
  uint32_t count;
  uint64_t sizes[3];
  uint32_t strides[3];
};

TEST(OutputPlanes, FollowTheFormatsRows) {
  const OutputCase cases[] = {
      {"NV12 1280x720, padding 4, buffer 736",
       {0, 720, 736, 4, {1280, 1280, 0}},
       2,
       {732ull * 1280, 366ull * 1280},
       {1280, 1280}},
      {"the same on output 1 (padding 0)",
       {0, 720, 736, 0, {1280, 1280, 0}},
       2,
       {728ull * 1280, 364ull * 1280},
       {1280, 1280}},
      {"buffer below the image: no pad",
       {0, 720, 700, 4, {1280, 1280, 0}},
       2,
       {724ull * 1280, 362ull * 1280},
       {1280, 1280}},
      {"1080 in 1088",
       {0, 1080, 1088, 0, {1920, 1920, 0}},
       2,
       {1084ull * 1920, 542ull * 1920},
       {1920, 1920}},
      {"one plane", {25, 100, 100, 2, {256, 0, 0}}, 1, {102ull * 256}, {256}},
      {"three planes",
       {2, 10, 12, 0, {64, 128, 192}},
       3,
       {11ull * 64, 11ull * 128, 11ull * 192},
       {64, 128, 192}},
      {"format 27 takes strides 1 and 2",
       {27, 10, 10, 0, {999, 128, 64}},
       2,
       {10ull * 128, 10ull * 64},
       {128, 64}},
      {"unknown format: no planes", {5, 10, 10, 0, {64, 64, 64}}, 0, {}, {}},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.what);
    const PlaneSet set = OutputPlanes(c.request);
    EXPECT_FALSE(set.oversize);
    ASSERT_EQ(set.count, c.count);
    for (uint32_t n = 0; n < c.count; ++n) {
      EXPECT_EQ(set.planes[n].size, c.sizes[n]) << n;
      EXPECT_EQ(set.planes[n].stride, c.strides[n]) << n;
    }
  }
}

TEST(OutputPlanes, RefuseAPlaneBeyondThirtyTwoBits) {
  // 65536 rows of 65536 bytes is 2^32: one byte too many.
  const PlaneSet set = OutputPlanes({1, 65536, 0, 0, {65536, 0, 0}});
  EXPECT_TRUE(set.oversize);
  EXPECT_EQ(set.count, 0u);
  const PlaneSet fits = OutputPlanes({1, 65535, 0, 0, {65536, 0, 0}});
  EXPECT_FALSE(fits.oversize);
  EXPECT_EQ(fits.planes[0].size, 65535ull * 65536);
}

TEST(LocalStreamingBufferCount, AddsDepthSpeedAndSkipping) {
  const StreamingBufferInputs thirty{false, 0, 2, 30 * 256, 0};
  EXPECT_EQ(LocalStreamingBufferCount(thirty, false), 8u);
  StreamingBufferInputs fast = thirty;
  fast.frameRate = 120 * 256;
  EXPECT_EQ(LocalStreamingBufferCount(fast, false), 12u);
  fast.minFrameSkippingRatio = 3;
  EXPECT_EQ(LocalStreamingBufferCount(fast, true), 16u);
  fast.minFrameSkippingRatio = 1;
  EXPECT_EQ(LocalStreamingBufferCount(fast, true), 24u);
  EXPECT_EQ(LocalStreamingBufferCount({true, 1, 0, 0, 0}, false), 4u);
  EXPECT_EQ(LocalStreamingBufferCount({true, 2, 0, 0, 0}, false), 5u);
}

TEST(PoolReport, ReportsTheSlotsOfTheTable) {
  const PoolReportSizes sizes{.metaDataSize = 10000,
                              .fdOutputSize = 777,
                              .depthMetaDataSize = 65,
                              .sensorRawWidth = 3264,
                              .sensorRawHeight = 2448,
                              .secondWidth = 100,
                              .secondHeight = 10,
                              .configurationSize = 4242,
                              .splitPDSize = 5000,
                              .splitPDAlignment = 128};
  struct Expected {
    uint32_t slot;
    uint16_t kind;
    uint16_t alignment;
    uint32_t size;
  };
  const Expected expected[] = {
      {0, 0, 1, 10048},     {1, 1, 64, 0},       {2, 2, 1, 777},      {3, 3, 64, 15980544},
      {5, 5, 64, 15980544}, {6, 6, 64, 0},       {7, 7, 64, 0},       {8, 8, 1, 10048},
      {9, 9, 64, 0},        {12, 14, 64, 0},     {13, 15, 64, 0},     {16, 21, 64, 0},
      {17, 18, 64, 0},      {18, 12, 64, 8320},  {19, 13, 64, 2560},  {22, 22, 64, 2560},
      {23, 23, 1, 4242},    {25, 25, 1, 512000}, {26, 26, 128, 5000}, {28, 28, 1, 128},
  };
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.slot);
    const PoolReportEntry entry = PoolReportFor(e.slot, sizes);
    ASSERT_TRUE(entry.reported);
    EXPECT_EQ(entry.kind, e.kind);
    EXPECT_EQ(entry.alignment, e.alignment);
    EXPECT_EQ(entry.size, e.size);
  }
  for (const uint32_t slot : {4u, 10u, 11u, 27u, 29u})
    EXPECT_FALSE(PoolReportFor(slot, sizes).reported);
}

}  // namespace

namespace {

using q6isp::controller::MaxZoomFactors;

/// Scenario 4's channel: the FSCL halves 4000 x 3000, output 0 is 960 x 720 of a 2000 x 1500 crop.
sDSCChannelInfo ZoomedChannel() {
  sDSCChannelInfo info{};
  info.zoom.fsclEnable = true;
  info.zoom.fes1xCrop = {0, 0, 4000, 3000};
  info.zoom.fsclOutputSize[0] = 2000;
  info.zoom.fsclOutputSize[1] = 1500;
  info.zoom.fsclRequestedWidth = 2000;
  info.zoom.outputEnable[0] = true;
  info.zoom.bes1xCrop[0] = {0, 0, 2000, 1500};
  info.pools.outputs[0].window = {0, 0, 960, 720};
  return info;
}

TEST(MaxZoomFactors, MultiplyTheFrontEndAndBackEndRatios) {
  sMaxZoomFactor limits{};
  MaxZoomFactors(ZoomedChannel(), 174, 0, &limits);
  EXPECT_EQ(limits.fesH, 2048);  // 4000 / 2000
  EXPECT_EQ(limits.fesV, 2048);
  EXPECT_EQ(limits.bes0H, 2133);  // 2000 / 960, truncated
  EXPECT_EQ(limits.bes0V, 2133);
  EXPECT_EQ(limits.bes1H, 1024);  // output 1 is off
  EXPECT_EQ(limits.bes1V, 1024);
  EXPECT_EQ(limits.total, 4266);  // (512 + 2133 x 2048) >> 10
  EXPECT_EQ(limits.total0, 4266);
  EXPECT_EQ(limits.total1, 2048);
  EXPECT_EQ(limits.fesMin, 2048);
}

TEST(MaxZoomFactors, GrowTheOutputByTheMarginAndTheUpscale) {
  sDSCChannelInfo info = ZoomedChannel();
  info.config.sensorId = 553;
  sMaxZoomFactor limits{};
  MaxZoomFactors(info, 61, 0, &limits);  // margin 256/4096: 960 -> 1020
  EXPECT_EQ(limits.bes0H, 2000 * 1024 / 1020);
  info.config.sensorId = 1;
  info.zoom.overscanEnable = true;  // 410/4096: 960 -> 1056
  MaxZoomFactors(info, 61, 0, &limits);
  EXPECT_EQ(limits.bes0H, 2000 * 1024 / 1056);
}

TEST(MaxZoomFactors, AreOneWithEveryStageOffAndNeverDivideByZero) {
  sMaxZoomFactor limits{};
  MaxZoomFactors(sDSCChannelInfo{}, 174, 0, &limits);
  for (const uint16_t value :
       {limits.fesH, limits.fesV, limits.bes0H, limits.bes1H, limits.bes0V, limits.bes1V,
        limits.total, limits.total0, limits.total1, limits.fesMin}) {
    EXPECT_EQ(value, 1024);
  }
  sDSCChannelInfo empty = ZoomedChannel();
  empty.zoom.fsclOutputSize[0] = 0;
  empty.pools.outputs[0].window.width = 0;
  MaxZoomFactors(empty, 174, 0, &limits);
  EXPECT_EQ(limits.fesH, 0);
  EXPECT_EQ(limits.bes0H, 0);
}

}  // namespace
