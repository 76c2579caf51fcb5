// The core capture commands' arithmetic and records: the frame-done watchdog's period, the DMA
// format table, the pause-duration counters, the sensor interface's settings word and transfer
// bits, the field-of-view deltas, the calibration's configuration match, the free frame length of
// a mode without a minimum rate, the binned defect table, and the payload's bounds.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/core_command_records.h"
#include "q6isp/filters/IC/ic_defect_binning.h"
#include "q6isp/filters/IC/ic_manual_exposure.h"

namespace {

using namespace q6isp::core_cmd;

TEST(CoreWatchdog, OneProductTruncatedOnce) {
  // Configuration 8: (801.6e6 << 8) / (2216 × 6028) = 15,362; 4 × 256,000 / 15,362 = 66.66.
  EXPECT_EQ(FrameDoneWatchdogMs(4, 15'362), 66u);
  EXPECT_EQ(FrameDoneWatchdogMs(5, 15'362), 83u);  // A frame-skip interval of 1 adds one frame.
  EXPECT_EQ(FrameDoneWatchdogMs(4, 256), 4000u);
  EXPECT_EQ(FrameDoneWatchdogMs(0xFFFF'FFFF, 15'362), 0u);  // Off.
  EXPECT_EQ(FrameDoneWatchdogMs(4, 0), 0u);
  // The product does not wrap in 32 bits.
  EXPECT_EQ(FrameDoneWatchdogMs(20'000, 256), 20'000'000u);
}

TEST(CoreCaptureMode, DmaFormatOfEveryPixelFormat) {
  constexpr int32_t kExpected[17] = {0, 1, 2, 3, 9, -1, -1, 18, -1, -1, -1, 16, -1, -1, 10, 4, -1};
  for (uint32_t format = 0; format < 17; ++format) {
    EXPECT_EQ(DmaFormatOf(format), kExpected[format]) << format;
  }
  EXPECT_EQ(DmaFormatOf(0xFF), -1);
}

TEST(CoreStreamPause, DurationCounters) {
  struct Case {
    uint64_t ticks;
    size_t bucket;
  };
  for (const Case c : {Case{0, 0}, Case{600'000, 0}, Case{600'001, 1}, Case{1'500'000, 1},
                       Case{1'500'001, 2}, Case{2'400'000, 2}, Case{2'400'001, 3}}) {
    EXPECT_EQ(PauseBucket(c.ticks), c.bucket) << c.ticks;
  }
}

TEST(CoreSifConfig, TransferBitsByFormatAndPack) {
  struct Case {
    uint32_t format;
    uint32_t pack;
    uint32_t bits;
  };
  for (const Case c : {Case{1, 1, 16}, Case{1, 0, 10}, Case{0, 1, 8}, Case{0, 0, 8}, Case{2, 0, 12},
                       Case{15, 0, 16}, Case{3, 0, 14}, Case{3, 1, 16}}) {
    EXPECT_EQ(SifTransferBits(c.format, c.pack), c.bits) << c.format << " " << c.pack;
  }
}

TEST(CoreSifConfig, SettingsWordKeepsTheStreamingMode) {
  namespace mode = capture_mode;
  uint64_t word = mode::kStreamingMode.with(uint64_t{0}, 4);
  word = mode::kColourOrder.with(word, 2);
  word |= uint64_t{0x7F} << 49;  // Bits 49-55, which the command clears.
  word |= uint64_t{1} << 60;     // A bit it does not touch.
  const uint64_t set = SifSettingsWord(word, 0x101, 0x12, 0x23, 0x3);
  EXPECT_EQ(mode::kStreamingMode.in(set), 4u);
  EXPECT_EQ(mode::kColourOrder.in(set), 2u);
  EXPECT_EQ(mode::kPixelFormat.in(set), 1u);  // Low 8 bits.
  EXPECT_EQ(mode::kPacking.in(set), 2u);      // Low 4 bits.
  EXPECT_EQ(mode::kCompression.in(set), 3u);
  EXPECT_EQ(mode::kCompressedRaw.in(set), 1u);
  EXPECT_EQ(mode::kSifCleared.in(set), 0u);
  EXPECT_EQ(set >> 60 & 1, 1u);
}

TEST(CoreFovDelta, RatiosAndInverses) {
  float delta[4] = {};
  FovDeltaSet(delta, 1024, 512);
  EXPECT_FLOAT_EQ(delta[0], 1.0f);
  EXPECT_FLOAT_EQ(delta[1], 1.0f);
  EXPECT_FLOAT_EQ(delta[2], 0.5f);
  EXPECT_FLOAT_EQ(delta[3], 2.0f);
  FovDeltaSet(delta, 0, 2048);  // A zero ratio keeps its infinite inverse.
  EXPECT_FLOAT_EQ(delta[0], 0.0f);
  EXPECT_TRUE(std::isinf(delta[1]));
  EXPECT_FLOAT_EQ(delta[3], 0.5f);
}

sCImageSensorConfig ModeOf(uint16_t width, uint16_t height, uint8_t binning) {
  sCImageSensorConfig mode{};
  mode.width = width;
  mode.height = height;
  mode.hBinning = binning;
  mode.vBinning = binning;
  return mode;
}

TEST(CoreCalibration, FirstUnbinnedConfigurationOfTheAspect) {
  const sCImageSensorConfig wide = ModeOf(4032, 2268, 0);    // 16:9.
  const sCImageSensorConfig binned = ModeOf(2016, 1512, 1);  // 4:3, binned.
  const sCImageSensorConfig full = ModeOf(4032, 3024, 0);    // 4:3.
  const sCImageSensorConfig* modes[] = {&wide, &binned, &full};
  EXPECT_EQ(CalibrationConfigurationMatch(modes, 4032, 3024), 2);
  // 4000 × 3000 asks 4032 for a height of 3024... as 4032.0: a width 10 away still matches.
  const sCImageSensorConfig ten = ModeOf(4042, 3024, 0);
  const sCImageSensorConfig eleven = ModeOf(4043, 3024, 0);
  const sCImageSensorConfig* near[] = {&ten};
  const sCImageSensorConfig* far[] = {&eleven};
  EXPECT_EQ(CalibrationConfigurationMatch(near, 4032, 3024), 0);
  EXPECT_EQ(CalibrationConfigurationMatch(far, 4032, 3024), -1);
  EXPECT_EQ(CalibrationConfigurationMatch(modes, 4032, 0), -1);
}

TEST(CoreManualExposure, NoMinimumRateKeepsTheFrameLength) {
  // A mode without a minimum frame rate has no longest frame: the frame length is the exposure's
  // lines (or the mode's minimum), never 0.
  const q6isp::sManualModeTerms mode{.lineLength = 2216,
                                     .minFrameLength = 6028,
                                     .pixelRate = 801'600'000,
                                     .maxFrameRate = 15'362,
                                     .minFrameRate = 0};
  EXPECT_EQ(q6isp::FreeFrameLength(mode, 8'016'000), 6028u);
  EXPECT_EQ(q6isp::FreeFrameLength(mode, 2216ull * 7000), 7000u);
  q6isp::sManualModeTerms bounded = mode;
  bounded.minFrameRate = 256;  // One frame a second: 801.6e6 / 2216 = 361,732 lines.
  EXPECT_EQ(q6isp::FreeFrameLength(bounded, 2216ull * 400'000), 361'732u);
}

TEST(CoreDefectTable, BinnedOnceAndSortedByRowThenColumn) {
  // x in bits 0-12, y in 13-23; (10, 4) and (11, 5) bin to (5, 2); (2, 8) bins to (1, 4).
  const auto entry = [](uint32_t x, uint32_t y) { return x | y << 13 | 0xAB00'0000u; };
  std::vector<uint32_t> entries = {entry(10, 4), entry(2, 8), entry(11, 5), entry(40, 0)};
  sCImageSensorStaticDefecTableInfo table{.entries = entries.data(), .bytes = 16, .count = 4};
  q6isp::DefectTableBin(&table);
  ASSERT_EQ(table.count, 3u);
  EXPECT_EQ(table.bytes, 12u);
  EXPECT_EQ(entries[0], 20u | 0u << 13);  // (20, 0).
  EXPECT_EQ(entries[1], 5u | 2u << 13);   // (5, 2), kept once.
  EXPECT_EQ(entries[2], 1u | 4u << 13);   // (1, 4).
  sCImageSensorStaticDefecTableInfo empty{.entries = entries.data(), .bytes = 0, .count = 0};
  q6isp::DefectTableBin(&empty);
  EXPECT_EQ(empty.count, 0u);
}

TEST(CorePayload, ReadsAndWritesStayInside) {
  std::byte area[24] = {};
  Payload payload(area, sizeof(area));
  payload.Put<uint64_t>(16, 0x1122'3344'5566'7788);
  EXPECT_EQ(payload.Get<uint64_t>(16), 0x1122'3344'5566'7788u);
  payload.Put<uint64_t>(20, 1);  // Would cross the end: ignored.
  EXPECT_EQ(payload.Get<uint32_t>(20), 0x1122'3344u);
  EXPECT_EQ(payload.Get<uint64_t>(20), 0u);
  EXPECT_EQ(payload.Get<uint8_t>(std::numeric_limits<size_t>::max()), 0u);
  EXPECT_EQ(ArgumentOffset(q6isp::eCICCmd::ConfigurationGet, 0), kArgumentsOffset);
}

}  // namespace
