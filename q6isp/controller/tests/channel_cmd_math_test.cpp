// The computations of the configuration, exposure, sensor and flash commands against the values
// the host protocol fixes: bus bytes, line and frame times with zero divisors, manual exposure's
// frame-rate range, bracketing modes, the reprocessed output's planes, binning and the
// projector's temperatures.
#include "q6isp/controller/channel_cmd_math.h"

#include <array>

#include <gtest/gtest.h>

namespace {

using namespace q6isp::controller::math;

TEST(ChannelCmdMath, BusBytesGoOutMostSignificantFirst) {
  struct Case {
    uint32_t value, length;
    std::array<uint8_t, 4> bytes;
  };
  const Case cases[] = {
      {0x1234, 2, {0x12, 0x34, 0, 0}},
      {0xAB, 1, {0xAB, 0, 0, 0}},
      {0x12345678, 4, {0x12, 0x34, 0x56, 0x78}},
      {0xFFFFFF12, 1, {0x12, 0, 0, 0}},  // only the low `length` bytes
      {0x12345678, 0, {0, 0, 0, 0}},     // no shift by 32: nothing goes out
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BigEndianBytes(c.value, c.length), c.bytes) << c.value << " in " << c.length;
  }
}

TEST(ChannelCmdMath, LineTimeIsAtLeastOneAndSurvivesNoPixelClock) {
  // 24 × 1,000,000 ÷ 2,232,000 = 10.75 µs.
  EXPECT_EQ(LineTime(24, 2'232'000, false), 10u);
  EXPECT_EQ(LineTime(24, 2'232'000, true), 11u);
  EXPECT_EQ(LineTime(1, 2'232'000, false), 1u);
  EXPECT_EQ(LineTime(24, 0, false), 1u);
  EXPECT_EQ(LineTime(24, 0, true), 1u);
}

TEST(ChannelCmdMath, NoMinimumFrameRateSetsNoLimit) {
  EXPECT_EQ(LongestFrame(1920), 133'333u);  // 7.5 frames a second
  EXPECT_EQ(LongestFrame(7680), 33'333u);
  EXPECT_EQ(LongestFrame(0), 0u);
  EXPECT_EQ(LimitedTo(200'000, LongestFrame(1920)), 133'333u);
  EXPECT_EQ(LimitedTo(200'000, LongestFrame(0)), 200'000u);
  EXPECT_EQ(LimitedTo(1'000, LongestFrame(1920)), 1'000u);
}

TEST(ChannelCmdMath, ManualExposureRoundsTheMaximumToAWholeFrameASecond) {
  // A mode of 7.5 to 29.97 frames a second admits 30.
  EXPECT_TRUE(ManualRateAdmitted(1920, 7672, 7680, 33'333));
  EXPECT_FALSE(ManualRateAdmitted(1920, 7672, 7681, 1'000));
  EXPECT_FALSE(ManualRateAdmitted(1920, 7672, 7680, 33'334));  // longer than a frame
  EXPECT_FALSE(ManualRateAdmitted(1920, 7672, 1919, 1'000));
  EXPECT_TRUE(ManualRateAdmitted(1920, 7672, 1920, 133'333));
  EXPECT_EQ(TotalGain(0x100, 0x100, 0x100), 0x100u);
  EXPECT_EQ(TotalGain(0x200, 0x180, 0x100), 0x300u);
  EXPECT_EQ(TotalGain(0x180, 0x180, 0x200), 0x480u);
}

TEST(ChannelCmdMath, OisBracketingModes) {
  for (uint32_t mode = 0; mode <= 12; ++mode) {
    EXPECT_EQ(BracketingOisModeValid(mode), mode != 3 && mode <= 9) << mode;
    EXPECT_EQ(FlashOisModeValid(mode), mode != 3 && mode <= 8) << mode;
  }
}

TEST(ChannelCmdMath, ReprocessedOutputPlanesAndPlaneClass) {
  // Format: planes linked, plane class written (0: unchanged).
  struct Case {
    uint16_t format;
    size_t planes;
    uint16_t planeClass;
  };
  const Case cases[] = {
      {0, 2, 4},  {1, 1, 4},  {2, 1, 3},  {3, 1, 2},  {4, 1, 1},      {12, 1, 1},
      {13, 1, 5}, {14, 1, 1}, {15, 1, 1}, {16, 0, 0}, {17, 1, 8},     {18, 0, 0},
      {19, 0, 0}, {20, 1, 9}, {24, 1, 9}, {25, 0, 0}, {0xFFFF, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OutputPlanesOf(c.format), c.planes) << c.format;
    EXPECT_EQ(PlaneClassOf(c.format), c.planeClass) << c.format;
  }
}

TEST(ChannelCmdMath, BinningTypes) {
  const std::pair<uint16_t, uint32_t> cases[] = {{0, 2}, {3, 2}, {4, 1}, {6, 1},
                                                 {7, 4}, {8, 4}, {9, 4}, {10, 2}};
  for (const auto& [mode, type] : cases) EXPECT_EQ(BinningTypeOf(mode), type) << mode;
}

TEST(ChannelCmdMath, ProjectorTemperaturesTurnEachGroupOfThree) {
  EXPECT_EQ(ProjectorTemperatureReply({25.5f, 30.0f, 31.25f, 40.0f, 41.0f, 42.0f, 50.0f}),
            (std::array<int32_t, 7>{3000, 3125, 2550, 4100, 4200, 4000, 5000}));
  // Truncated toward zero; NaN gives 0.
  EXPECT_EQ(ProjectorTemperatureReply({-0.019f, 0, 0, 0, 0, 0, __builtin_nanf("")})[2], -1);
  EXPECT_EQ(ProjectorTemperatureReply({0, 0, 0, 0, 0, 0, __builtin_nanf("")})[6], 0);
}

TEST(ChannelCmdMath, KeyCheckByteIsTheTwosComplementOfTheSum) {
  EXPECT_EQ(CheckByte(std::array<uint8_t, 0>{}), 0u);
  EXPECT_EQ(CheckByte(std::array<uint8_t, 3>{0x00, 0x02, 0x10}), 0xEEu);
  EXPECT_EQ(CheckByte(std::array<uint8_t, 2>{0xFF, 0x02}), 0xFFu);
}

}  // namespace
