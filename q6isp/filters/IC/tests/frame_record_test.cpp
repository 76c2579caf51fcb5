// A stream's first frame record against the defaults worked out by hand for the IMX354's mode 4,
// and the refresh that every later record gets.
#include "q6isp/filters/IC/frame_record.h"

#include <cstring>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

namespace q6isp::capture {
namespace {

// Exposure times become clocks through this rate: 10,000 us × 349,714,284 / 1,000,000 =
// 3,497,142.84, truncated to 3,497,142.
constexpr uint32_t kClock = 349'714'284;  // Hz.

sFrameDefaults Imx354Mode4() {
  sFrameDefaults in;
  in.sensor = {.present = true,
               .blackLevel = 64,
               .bitsPerPixel = 10,
               .binning = {0, 0},
               .sensorId = 0x354,
               .outputWidth = 3856,
               .outputHeight = 1170};
  in.clockRate = kClock;
  in.lineLength = 4616;
  // With 4616 clocks a line, 1264 lines take 5,834,624 clocks, about 59.94 frames a second, or
  // 15,344 in 8.8.
  in.minFrameLength = 1264;
  in.lowestFrameRate = 256;  // One frame a second.
  in.initialExposureUs = 10'000;
  return in;
}

// The 0x5A fill makes an unwritten field stand out: an expected 0 passes only if the code under
// test stored it.
std::unique_ptr<sMetaData> Record() {
  auto record = std::make_unique<sMetaData>();
  std::memset(record.get(), 0x5A, sizeof(sMetaData));
  return record;
}

TEST(FrameRecord, DefaultsWithoutWarmStartCarryTheFixedWhiteBalance) {
  auto record = Record();
  FrameRecordDefaultsFill(*record, Imx354Mode4());
  const sAWBMetaData& awb = record->awb;
  EXPECT_EQ(awb.wbGain[0].get(), 7611);
  EXPECT_EQ(awb.wbGain[3].get(), 9183);
  // 0x1DBB is 7611, so this gain starts out equal to wbGain[0].
  EXPECT_EQ(awb.calWBGain[0].get(), 0x1DBB);
  EXPECT_EQ(awb.normalizedGain[3].get(), 0xE8C);
  EXPECT_EQ(awb.ccm[0].get(), 6876);
  EXPECT_EQ(awb.ccm[8].get(), 6996);
  // Entries off the diagonal are negative, so the matrix must be stored and read as signed.
  EXPECT_EQ(awb.ccm[3].get(), -1144);
  EXPECT_EQ(awb.ccm[7].get(), -3088);
  EXPECT_EQ(awb.appliedColorCalGain[1].get(), 16384);
  EXPECT_EQ(awb.reserved204, 1);  // Defaults in use.
  // The head holds its own set of the gains, with r matching index 0 and b index 3.
  EXPECT_EQ(record->head.colourGains.r.get(), 7611);
  EXPECT_EQ(record->head.colourGains.b.get(), 9183);
  EXPECT_EQ(record->head.valid, 1);
  EXPECT_EQ(record->head.flashMark, 1);
  EXPECT_EQ(record->head.lensShadingGain[1].get(), 8192u);
  const sFlashStateBlock flash = FlashStateOf(*record);
  EXPECT_EQ(flash.stageWord[0].get(), 1u);
  EXPECT_EQ(flash.stageWord[2].get(), 1u);
  EXPECT_EQ(flash.lastWord.get(), 0u);
}

TEST(FrameRecord, WarmStartReplacesTheFixedWhiteBalance) {
  sWarmStartStore store{.valid = true};
  // Each value carries its array and its index, so a gain taken from the wrong source or slot
  // shows up in the checks below.
  for (uint16_t i = 0; i < 4; ++i) {
    store.awbGain[i] = static_cast<uint16_t>(5000 + i);
    store.headColourGain[i] = static_cast<uint16_t>(6000 + i);
  }
  store.colourMatrix[4] = 4096;
  sFrameDefaults in = Imx354Mode4();
  in.warmStart = &store;
  auto record = Record();
  FrameRecordDefaultsFill(*record, in);
  EXPECT_EQ(record->awb.wbGain[2].get(), 5002);
  EXPECT_EQ(record->awb.ccm[4].get(), 4096);
  // The store's untouched entry is 0, which shows that the whole matrix is replaced and the fixed
  // 6876 does not survive.
  EXPECT_EQ(record->awb.ccm[0].get(), 0);
  EXPECT_EQ(record->head.colourGains.gb.get(), 6002);
  EXPECT_EQ(record->awb.reserved204, 0);
}

TEST(FrameRecord, FirstExposureFrameLengthIsClampedToTheConfiguration) {
  struct Case {
    uint32_t exposureUs;
    bool sensor;
    uint32_t clocks;
    // The longest frame needs (clock << 8), about 89.5 billion, which does not fit 32 bits, so
    // that product has to be formed in 64.
    uint32_t lines;
  };
  // 10 ms: 3,497,142 clocks = 757 lines, raised to the minimum 1264. 2 s: 151,532 lines, cut to
  // the frame length of one frame a second, (clock << 8) / 256 / 4616 = 75,761. No sensor: 1632.
  const Case cases[] = {{10'000, true, 3'497'142, 1264},
                        {2'000'000, true, 699'428'568, 75'761},
                        {10'000, false, 3'497'142, 1632}};
  for (const Case& c : cases) {
    sFrameDefaults in = Imx354Mode4();
    in.initialExposureUs = c.exposureUs;
    // The other sensor fields stay filled in, so the flag alone selects the 1632 lines; the clocks
    // still come from the configured rate.
    in.sensor.present = c.sensor;
    auto record = Record();
    FrameRecordDefaultsFill(*record, in);
    const sAEMetaData ae = AERecordOf(record->exposure);
    const sAECaptureBlock block = CaptureExposureOf(*record);
    EXPECT_EQ(ae.exposure, c.clocks) << c.exposureUs;
    EXPECT_EQ(ae.vFrameSize, c.lines) << c.exposureUs;
    // The requested time is kept even when the frame length is cut: the 2 s case still reads
    // 2,000,000 us although 75,761 lines last about one second.
    EXPECT_EQ(block.exposureUs.get(), c.exposureUs);
    EXPECT_EQ(ae.analogGain, 256);
    EXPECT_EQ(block.flashTypeCode, 0xFF);
    EXPECT_EQ(block.strobeWordE.get(), 0xFFFFFFFFu);
    EXPECT_EQ(block.unsetMarker[1].get(), 0xDEADBEEFu);
    EXPECT_EQ(ae.hdrExposureRatio, c.sensor ? 0x800 : 0x800);
  }
}

TEST(FrameRecord, StatisticsModeSettingsMapThroughTheTable) {
  // Setting 99 must give 0 as well, so the lookup has to handle a setting beyond its table.
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 2}, {1, 0}, {2, 3}, {3, 4}, {4, 0}, {99, 0}};
  for (const auto& [setting, word] : cases) {
    auto record = Record();
    FrameRecordRefresh(*record, {.statisticsModeSetting = setting});
    EXPECT_EQ(record->windows.statsMode.get(), word) << setting;
  }
}

TEST(FrameRecord, RefreshClearsThePerFrameFieldsAndSetsTheBlackLevelGroups) {
  auto record = Record();
  sFrameRefresh in{.firstFrames = 1, .frameTag = 0x0A000000};
  // With a count of 1, a group's first value serves the whole group: 4096 at [2][0] is expected at
  // [2][3] too, while the zero group 0 overwrites the fill.
  in.blackLevelCount = 1;
  in.blackLevel[2][0] = 4096;
  in.cameraControlROI = {0, 0, 1000, 1000};
  FrameRecordRefresh(*record, in);
  // ASSERT stops at the first byte that is not zero, rather than reporting a failure for every
  // byte of the block.
  for (std::byte b : record->perFrame) ASSERT_EQ(b, std::byte{0});
  EXPECT_EQ(record->sensor.blackLevel[2][3].get(), 4096u);
  EXPECT_EQ(record->sensor.blackLevel[0][0].get(), 0u);
  EXPECT_EQ(record->head.decimationFactor.get(), 1.0f);
  EXPECT_EQ(record->sensor.frameTag.get(), 0x0A000000u);
  EXPECT_EQ(record->tail.cameraControlROI.width.get(), 1000u);
  EXPECT_EQ(record->tail.eight, 8);
  EXPECT_EQ(record->tail.one.get(), 1u);
  EXPECT_EQ(record->tail.reprocessed, 0);
  EXPECT_EQ(CaptureExposureOf(*record).compensationGain.get(), 256);
  EXPECT_EQ(FlashStateOf(*record).lastWord.get(), 0u);
  EXPECT_EQ(record->windows.altCropFlag, 1);
  // Refreshing the same record again shows that the flag is written each time, so a 1 from the
  // earlier refresh does not linger.
  FrameRecordRefresh(*record, {.streamingMode = 7});
  EXPECT_EQ(record->windows.altCropFlag, 0);
}

// The factor is the service's rate over the record's own frame rate (8.8), floored at 1.0.
TEST(FrameRecord, EveryRecordTakesTheDecimationServicesRateOverItsFrameRate) {
  struct Case {
    std::optional<float> serviceRate;
    uint16_t frameRate;
    float factor;
  };
  // The factor is rate × 256 / frameRate, as in 120 × 256 / 7680 = 4. A frame rate of 0 needs its
  // own path, since the floor at 1.0 would let an infinite quotient through.
  const Case cases[] = {
      {std::nullopt, 7680, 1.0f},  // No service.
      {120.0f, 0, 1.0f},           // No frame rate yet.
      {120.0f, 7680, 4.0f},        // 120 over 30 frames a second.
      {50.0f, 15'344, 1.0f},       // Below 1.0 (50 over 59.94).
      {90.0f, 15'360, 1.5f},       // 90 over 60.
  };
  for (const Case& c : cases) {
    auto record = Record();
    // The refresh reads the frame rate from the record itself, so it must be in place before the
    // call.
    record->head.frameRate = c.frameRate;
    FrameRecordRefresh(*record, {.decimationRate = c.serviceRate});
    EXPECT_EQ(record->head.decimationFactor.get(), c.factor) << c.frameRate;
  }
}

// A stream's first record is built with the configuration's rate, so its factor is taken against
// that rate, not against 0: 120 × 256 / 15,344.
TEST(FrameRecord, TheFirstRecordsDecimationFactorUsesTheConfigurationsRate) {
  auto record = Record();
  sFrameDefaults in = Imx354Mode4();
  in.frameRate = 15'344;
  // The defaults must go in before the refresh. In the other order the factor would use the fill,
  // 0x5A5A = 23,130, and come out near 1.33 instead of 2.002.
  FrameRecordDefaultsFill(*record, in);
  FrameRecordRefresh(*record, {.decimationRate = 120.0f});
  EXPECT_EQ(record->head.frameRate.get(), 15'344);
  EXPECT_FLOAT_EQ(record->head.decimationFactor.get(), 120.0f * 256 / 15'344);
}

TEST(FrameRecord, BlackLevelOnTheSixteenBitScaleAndItsGain) {
  // 64 on the 10-bit scale shifts up by 6 bits to 4096. The gain stretches the remaining range in
  // 8.8: 262,144 / (1024 - 64) = 273, just above 1.0.
  const sFrameSensor ten_bit{.present = true, .blackLevel = 64, .bitsPerPixel = 10};
  EXPECT_EQ(BlackLevel16(ten_bit), 4096);
  EXPECT_EQ(BlackLevelGain(ten_bit), (1024u << 8) / 960);
  // Black at 1024 leaves a range of 0 to divide by; the gain is then 0.
  const sFrameSensor white_is_black{.present = true, .blackLevel = 1024, .bitsPerPixel = 10};
  EXPECT_EQ(BlackLevelGain(white_is_black), 0);
  EXPECT_EQ(BlackLevel16({}), 0);
  EXPECT_EQ(BlackLevelGain({}), 256);
  auto record = Record();
  FrameRecordFinish(*record, ten_bit, {.held = false}, nullptr);
  EXPECT_EQ(record->head.blackLevel.get(), 4096);
  EXPECT_EQ(record->head.secondReadoutFrame, 0);
  EXPECT_EQ(record->tail.clearedWord.get(), 0u);
  const uint32_t projector = 1400;
  // A held state passes its two gains on, the second landing at index 2, and a projector time,
  // when given, replaces the record's exposure. The empty sensor gives the neutral gain of 256.
  FrameRecordFinish(*record, {}, {.held = true, .secondReadoutFrame = 1, .gain = {9000, 7000}},
                    &projector);
  EXPECT_EQ(record->head.lensShadingGain[0].get(), 9000u);
  EXPECT_EQ(record->head.lensShadingGain[2].get(), 7000u);
  EXPECT_EQ(record->head.secondReadoutFrame, 1);
  EXPECT_EQ(CaptureExposureOf(*record).exposureUs.get(), 1400u);
  EXPECT_EQ(record->head.blackLevelGain.get(), 256);
}

}  // namespace
}  // namespace q6isp::capture
