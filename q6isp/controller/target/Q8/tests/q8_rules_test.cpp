// The generation's arithmetic against the clock, buffer and decimation rules worked by hand.
#include <gtest/gtest.h>

#include "q6isp/controller/target/Q8/decimation_level.h"
#include "q6isp/controller/target/Q8/pipeline_clock.h"
#include "q6isp/controller/target/Q8/streaming_buffers.h"

namespace {

struct ClockCase {
  uint64_t total;
  uint32_t frameRateByte;
  bool maximumClock;
  uint32_t level;
  uint64_t clockHz;
  uint32_t dither;
};

TEST(PipelineClock, LevelsMarginsAndDithering) {
  const ClockCase cases[] = {
      // 1.05 T just at 300 MHz, and one pixel a second more.
      {285'714'285, 30, false, 0, 300'000'000, 0},
      {285'714'286, 30, false, 1, 342'857'143, 8000},
      // 1.2 T fits level 1 but runs above 395 MHz: no dithering.
      {340'000'000, 30, false, 1, 408'000'000, 0},
      // Only 1.05 T fits level 1.
      {400'000'000, 30, false, 1, 420'000'000, 0},
      {410'000'000, 30, false, 2, 492'000'000, 8000},
      // Level 2 above 506.5 MHz drops dithering; beyond 533 MHz the clock is capped.
      {430'000'000, 30, false, 2, 516'000'000, 0},
      {600'000'000, 30, false, 2, 533'000'000, 0},
      // 61 frames a second or the maximum-clock flag.
      {285'714'286, 61, false, 1, 342'857'143, 0},
      {100'000'000, 30, true, 2, 533'000'000, 0},
  };
  for (const ClockCase& c : cases) {
    const q8_clock::Choice choice = q8_clock::Choose(c.total, c.frameRateByte, c.maximumClock);
    EXPECT_EQ(choice.level, c.level) << c.total;
    EXPECT_EQ(choice.clockHz, c.clockHz) << c.total;
    EXPECT_EQ(choice.dither, c.dither) << c.total;
  }
  EXPECT_TRUE(q8_clock::Choose(600'000'000, 30, false).pipelineOverLimit);
}

TEST(PipelineClock, BackEndMarginsAndCeiling) {
  bool over = false;
  EXPECT_EQ(q8_clock::BackEndClock(213'000'000, &over), 299'158'500u);
  EXPECT_EQ(q8_clock::BackEndClock(266'000'000, &over), 426'132'000u);
  EXPECT_EQ(q8_clock::BackEndClock(300'000'000, &over), 500'010'000u);
  EXPECT_FALSE(over);
  EXPECT_EQ(q8_clock::BackEndClock(320'000'001, &over), 533'000'000u);
  EXPECT_TRUE(over);
}

q8_clock::ChannelLoad Wide30() {
  return {.framesPerSecond = 30,
          .sensorWidth = 4000,
          .sensorHeight = 3000,
          .frontEndLines = true,
          .backEndWidth = 1920,
          .backEndHeight = 1080,
          .fsclWidth = 2000,
          .fsclHeight = 1500,
          .sifPixelRate = 400'000'000,
          .sifHalvings = 1};
}

TEST(PipelineClock, TotalOfOneAndTwoChannels) {
  uint64_t backEnd = 0;
  bool over = false;
  // F = (30 * 4000 * 3000 + 30 * 3000 * 128 / 2) / 2 = 182,880,000; the back end's 90,000,000
  // pixels need 126,405,000; the sensor interface 400,000,000 / 2 / 2.
  const q8_clock::ChannelLoad one[] = {Wide30()};
  EXPECT_EQ(q8_clock::TotalRate(one, &backEnd, &over), 182'880'000u);
  EXPECT_EQ(backEnd, 126'405'000u);

  // Statistics count alone, or when the rates differ: 6 * 100 * (400 / 4) * 30 = 1,800,000.
  q8_clock::ChannelLoad hr = Wide30();
  hr.hrStatistics = true;
  hr.statLines = 100;
  hr.statPixels = 400;
  const q8_clock::ChannelLoad alone[] = {hr};
  EXPECT_EQ(q8_clock::TotalRate(alone, &backEnd, &over), 182'880'000u + 1'800'000u);
  const q8_clock::ChannelLoad same[] = {hr, Wide30()};
  EXPECT_EQ(q8_clock::TotalRate(same, &backEnd, &over), 2 * 182'880'000u);
  q8_clock::ChannelLoad slower = Wide30();
  slower.framesPerSecond = 15;  // F = 91,440,000
  const q8_clock::ChannelLoad differ[] = {hr, slower};
  EXPECT_EQ(q8_clock::TotalRate(differ, &backEnd, &over), 182'880'000u + 91'440'000u + 1'800'000u);

  // Pipe mode 3 keeps the whole line term and has no sensor-interface rate.
  q8_clock::ChannelLoad mode3 = Wide30();
  mode3.pipeMode3 = true;
  mode3.sifPixelRate = 2'000'000'000;
  const q8_clock::ChannelLoad three[] = {mode3};
  EXPECT_EQ(q8_clock::TotalRate(three, &backEnd, &over), (360'000'000u + 11'520'000u) / 2);
}

TEST(LocalBuffers, FrontEndAndFrameRate) {
  EXPECT_EQ(q8_buffers::Unsynchronised({.depth = 3, .frameRate = 30 * 256}), 9u);
  EXPECT_EQ(q8_buffers::Unsynchronised({.depth = 3, .frameRate = 120 * 256}), 13u);
  EXPECT_EQ(q8_buffers::Unsynchronised(
                {.depth = 3, .frontEndHalving = true, .captureMode = 1, .frameRate = 7680}),
            7u);
  EXPECT_EQ(q8_buffers::Unsynchronised(
                {.depth = 3, .frontEndHalving = true, .captureMode = 0, .frameRate = 7680}),
            8u);
}

TEST(LocalBuffers, SynchronisedGroups) {
  const q8_buffers::Streaming s{.depth = 3, .frameRate = 30 * 256};  // N = 9, B = 6
  struct Case {
    q8_buffers::Group group;
    uint32_t count;
  };
  const Case cases[] = {
      // Two in the group, depth 2, lag 1: 9 + 5 * 0 + 6 * 1 + 1 * 3.
      {{.mask = 0x3, .inSync = 2, .syncDepth = 2, .syncLag = 1}, 18},
      // Nobody in sync counts as one: k = c = 2, m = 1.
      {{.mask = 0x3, .inSync = 0, .syncDepth = 5, .syncLag = 0}, 18},
      // No group: c = 2, k = 1, m = 0 with three in sync: 9 + ceil(11 / 3).
      {{.mask = 0, .inSync = 3}, 13},
      // No group, fewer than two in sync: k = 2, m = 1: 9 + 9 * 0 + 6 + 3.
      {{.mask = 0, .inSync = 1}, 18},
      // Three in the group, depth 0 counts as 1, lag 0: 9 + ceil(10 / 2) * 2.
      {{.mask = 0x13, .inSync = 2, .syncDepth = 0, .syncLag = 0}, 19},
  };
  for (const Case& c : cases) EXPECT_EQ(q8_buffers::Synchronised(s, c.group), c.count);
}

TEST(DecimationLevel, RatesChannelsAndBoards) {
  struct Case {
    q8_decimation::Inputs in;
    uint32_t level, rate;
  };
  const Case cases[] = {
      {{.channel = 0, .frameRate = 30 * 256, .counted = 1, .board = 174}, 0, 30},
      {{.channel = 0, .frameRate = 60 * 256, .counted = 1, .board = 174}, 5, 60},
      {{.channel = 0, .frameRate = 60 * 256, .counted = 1, .board = 175}, 2, 60},
      {{.channel = 0, .frameRate = 240 * 256, .counted = 1, .board = 174}, 6, 240},
      {{.channel = 1, .frameRate = 100 * 256, .counted = 1, .board = 174}, 3, 100},
      {{.channel = 0, .frameRate = 30 * 256, .counted = 2, .board = 174}, 4, 120},
      {{.channel = 0, .frameRate = 30 * 256, .counted = 2, .anySyncGroup = true, .board = 174},
       0,
       30},
      {{.channel = 2, .frameRate = 60 * 256, .counted = 1, .board = 174}, 5, 60},
      {{.channel = 1, .frameRate = 240 * 256, .counted = 1, .activeChCnt = 5, .board = 174}, 4, 60},
  };
  for (const Case& c : cases) {
    const q8_decimation::Choice choice = q8_decimation::Choose(c.in);
    EXPECT_EQ(choice.level, c.level) << c.in.channel << " " << c.in.frameRate;
    EXPECT_EQ(choice.rate, c.rate) << c.in.channel << " " << c.in.frameRate;
  }
  // The preview stage runs at R over the preview rate, or every frame.
  EXPECT_EQ(q8_decimation::PreviewFactor(120, 15 * 256, 30 * 256), 8u);
  EXPECT_EQ(q8_decimation::PreviewFactor(120, 30 * 256, 30 * 256), 1u);
  EXPECT_EQ(q8_decimation::PreviewFactor(120, 100, 30 * 256), 0u);
}

TEST(ToneFrequency, EverySixtiethFrameRoundedAndNeverZero) {
  EXPECT_EQ(q8_decimation::ToneFrequency(60 * 256), 1u);
  EXPECT_EQ(q8_decimation::ToneFrequency(90 * 256), 2u);  // 1.5 rounds up
  EXPECT_EQ(q8_decimation::ToneFrequency(240 * 256), 4u);
  // Below 30 frames a second the quotient is 0: the filter still runs every frame.
  EXPECT_EQ(q8_decimation::ToneFrequency(24 * 256), 1u);
  EXPECT_EQ(q8_decimation::ToneFrequency(0), 1u);
}

}  // namespace
