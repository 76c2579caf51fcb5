// The dynamic black level's window and the linearisation curves, against closed forms.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/ic_black_level.h"

namespace q6isp {
namespace {

sBlackLevelSample Uniform(int32_t value) { return {{value, value, value, value}, value}; }

/// One frame as the filter runs it: read into the slots, track the gain, take and average.
void Frame(CDynamicBlackLevel& blc, const sBlackLevelSample& a, const sBlackLevelSample& c,
           uint32_t gain, unsigned bits = 11) {
  blc.SlotA() = a;
  blc.SlotC() = c;
  blc.TrackGain(gain);
  blc.SlotB() = {};
  blc.TakeLatest(bits);
  blc.Advance(bits);
}

CDynamicBlackLevel PerChannel() {
  CDynamicBlackLevel blc;
  blc.SetPerChannelDynamic(1);
  blc.SetUniform(0);
  return blc;
}

TEST(DynamicBlackLevel, ReadModeFollowsTheFlags) {
  CDynamicBlackLevel blc;
  EXPECT_FALSE(blc.ReadMode().uniform || blc.ReadMode().perChannel);
  blc.SetPerChannelDynamic(1);
  EXPECT_TRUE(blc.ReadMode().uniform && !blc.ReadMode().perChannel);
  blc.SetUniform(0);
  EXPECT_TRUE(!blc.ReadMode().uniform && blc.ReadMode().perChannel);
  blc.SetFullDynamic(1);
  EXPECT_TRUE(blc.ReadMode().uniform && blc.ReadMode().perChannel);
}

TEST(DynamicBlackLevel, AGainJumpEitherWayRestartsWithTheNewestSampleOfBothRings) {
  for (const uint32_t jumped : {0x181u, 0xA9u}) {  // 1.504 × and 1 / 1.515 × of 0x100.
    CDynamicBlackLevel blc = PerChannel();
    Frame(blc, Uniform(10), Uniform(100), 0x100);
    Frame(blc, Uniform(20), Uniform(200), 0x100);
    blc.SlotA() = Uniform(40);
    blc.SlotC() = Uniform(400);
    EXPECT_TRUE(blc.TrackGain(jumped));
    // What the host is given for this frame is the pair read together.
    EXPECT_EQ(blc.SlotA().uniform, 40);
    EXPECT_EQ(blc.SlotC().uniform, 400);
    blc.TakeLatest(11);
    blc.Advance(11);
    EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kAveragedMain).channel[0], 40);
    EXPECT_EQ(blc.Count(), 1);
    EXPECT_EQ(blc.Index(), 1);
  }
}

TEST(DynamicBlackLevel, ASmallGainChangeKeepsTheWindow) {
  CDynamicBlackLevel blc = PerChannel();
  Frame(blc, Uniform(10), {}, 0x100);
  Frame(blc, Uniform(20), {}, 0x17F);  // 1.496 ×.
  EXPECT_EQ(blc.Count(), 2);
  EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kAveragedMain).channel[0], 15);
}

TEST(DynamicBlackLevel, HalfAveragesRoundAwayFromZero) {
  CDynamicBlackLevel blc = PerChannel();
  Frame(blc, Uniform(-2), {}, 0x100);
  Frame(blc, Uniform(-3), {}, 0x100);
  EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kAveragedMain).uniform, -3);
  Frame(blc, Uniform(0), {}, 0x100);  // -5 / 3 = -1.67.
  EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kAveragedMain).uniform, -2);
}

TEST(DynamicBlackLevel, FourteenBitsScaleDownByEight) {
  CDynamicBlackLevel blc = PerChannel();
  Frame(blc, Uniform(803), {}, 0x100, 14);
  // 803 / 8 = 100.375: the latest is shifted, the average rounded.
  EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kLatestMain).channel[2], 100);
  EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kAveragedMain).channel[2], 100);
  Frame(blc, Uniform(-803), {}, 0x100, 14);
  EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kLatestMain).channel[2], -101);  // Arithmetic.
}

TEST(DynamicBlackLevel, TheWindowSlidesOverItsLength) {
  CDynamicBlackLevel blc = PerChannel();
  blc.SetWindowLength(4);
  for (int32_t v : {100, 1, 2, 3, 4, 5}) Frame(blc, Uniform(v), {}, 0x100);
  // Slots hold 5, 2, 3, 4 once 100 and 1 have been overwritten.
  EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kAveragedMain).channel[1], 4);  // 14 / 4 = 3.5.
  EXPECT_EQ(blc.Index(), 2);
  blc.SetWindowLength(0);
  EXPECT_EQ(blc.WindowLength(), 1u);
}

TEST(DynamicBlackLevel, GroupsInTheRecordsOrder) {
  CDynamicBlackLevel blc = PerChannel();
  Frame(blc, {{1, 2, 3, 4}, 9}, {}, 0x100);
  auto record = std::make_unique<sMetaData>();
  EXPECT_EQ(blc.WriteGroups(*record), 1);
  EXPECT_EQ(record->sensor.blackLevel[2][3].get(), 4u);  // Latest main.
  EXPECT_EQ(record->sensor.blackLevel[1][0].get(), 0u);  // Averaged second readout.
  blc.SetUniform(1);
  EXPECT_EQ(blc.WriteGroups(*record), 9);
  EXPECT_EQ(record->sensor.blackLevel[0][3].get(), 9u);
}

TEST(DynamicBlackLevel, TheSecondAverageRunsOverTheChosenRing) {
  // Main 100, second output 40, second readout 70, two frames each: the averages are the readings.
  for (const auto source : {CDynamicBlackLevel::SecondAverage::kSecondReadout,
                            CDynamicBlackLevel::SecondAverage::kSecondOutput}) {
    CDynamicBlackLevel blc = PerChannel();
    blc.SetSecondAverage(source);
    for (int frame = 0; frame < 2; ++frame) {
      blc.SlotA() = Uniform(100);
      blc.SlotC() = Uniform(40);
      blc.TrackGain(0x100);
      blc.SlotB() = Uniform(70);
      blc.TakeLatest(11);
      blc.Advance(11);
    }
    const bool output = source == CDynamicBlackLevel::SecondAverage::kSecondOutput;
    EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kAveragedMain).channel[0], 100);
    EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kAveragedSecond).channel[0], output ? 40 : 70);
    EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kLatestSecond).channel[0], 70);
  }
}

TEST(DynamicBlackLevel, WhiteLevelGain) {
  CDynamicBlackLevel blc;
  blc.SetStaticBlack16(4096);
  EXPECT_EQ(blc.WhiteLevelGain(0, 0), 0xDEFF00 / 61439);
  EXPECT_EQ(blc.WhiteLevelGain(10, 5), 0xDEFF00 / 61424);
  EXPECT_EQ(blc.WhiteLevelGain(65535 - 4096, 0), 0);  // No white range: 0, not a trap.
}

sSensorHDRInfo Hdr(uint16_t black, uint32_t white, uint32_t second) {
  return {.kind = 1,
          .ratio = 0x100,
          .blackLevel = black,
          .whiteLevel = white,
          .secondWhiteLevel = second};
}

TEST(LinearisationCurves, ZeroUpToTheBlackThenLinearToSaturation) {
  auto record = std::make_unique<sMetaData>();
  HDRSlinCurvesWrite(Hdr(256, 4095, 2047), 12, -1, 0, *record);
  const auto& curve = record->linearisation.curve;
  const float f1 = 4096.0f / 3839.0f;
  const float f2 = 4096.0f / 1791.0f;
  EXPECT_EQ(curve[0][0].get(), 0u);
  EXPECT_EQ(curve[0][16].get(), 0u);  // 16 × 256 = 4096, the black on 16 bits.
  EXPECT_EQ(curve[0][17].get(), static_cast<uint32_t>(f1 * 256.0f));
  EXPECT_EQ(curve[0][256].get(), 65535u);
  EXPECT_EQ(curve[1][200].get(), 65535u);  // 2.287 × 47,104 is past the top.
  EXPECT_EQ(curve[1][30].get(), static_cast<uint32_t>(f2 * 3584.0f));
  EXPECT_EQ(record->head.blackLevel.get(), 4096);
  EXPECT_EQ(record->head.blackLevelGain.get(), 256);
  EXPECT_EQ(record->linearisation.curveScale[0].get(), static_cast<uint16_t>(f1 * 256.0f));
  EXPECT_EQ(record->linearisation.kneeLevel.get(), static_cast<uint32_t>(f1 * 32752.0f));
  EXPECT_EQ(record->linearisation.whiteLevel.get(), 4095u);
}

TEST(LinearisationCurves, OverrideAndDynamicBlackMoveTheStart) {
  auto record = std::make_unique<sMetaData>();
  record->sensor.blackLevel[0][0] = 32;  // On the 11-bit scale, added as it stands.
  HDRSlinCurvesWrite(Hdr(256, 4095, 4095), 12, 0x10080, 0, *record);
  // (0x80 << 4) + 32 = 2080.
  EXPECT_EQ(record->head.blackLevel.get(), 2080);
  EXPECT_EQ(record->linearisation.curve[0][8].get(), 0u);
  EXPECT_GT(record->linearisation.curve[0][9].get(), 0u);
}

TEST(LinearisationCurves, AWhiteLevelAtOrBelowTheBlackGivesNoNonsense) {
  auto record = std::make_unique<sMetaData>();
  // White = black: the factor is unbounded, so every level above the black saturates.
  HDRSlinCurvesWrite(Hdr(256, 256, 100), 12, -1, 0, *record);
  EXPECT_EQ(record->linearisation.curve[0][16].get(), 0u);
  EXPECT_EQ(record->linearisation.curve[0][17].get(), 65535u);
  EXPECT_EQ(record->linearisation.curveScale[0].get(), 65535u);
  // Below the black: a curve of zeros.
  for (const auto& entry : record->linearisation.curve[1]) EXPECT_EQ(entry.get(), 0u);
  EXPECT_EQ(record->linearisation.curveScale[1].get(), 0u);
}

TEST(DynamicBlackLevel, AWindowOfZeroAveragesTheNewestReadingAlone) {
  // Until code 73 sets 1 to 64 the window length is 0: it counts as 1, so the index stays at 0
  // however many frames come, and the average is the newest reading.
  CDynamicBlackLevel blc = PerChannel();
  blc.SetWindowLength(0);
  EXPECT_EQ(blc.WindowLength(), 1u);
  for (int32_t frame = 0; frame < 100; ++frame) {
    Frame(blc, Uniform(64 + frame), Uniform(0), 0x100);
    ASSERT_EQ(blc.Index(), 0);
  }
  EXPECT_EQ(blc.ResultGet(CDynamicBlackLevel::kAveragedMain).channel[0], 64 + 99);
}

}  // namespace
}  // namespace q6isp
