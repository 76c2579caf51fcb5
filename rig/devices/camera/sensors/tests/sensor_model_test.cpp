// The sensor base against closed forms worked out apart: identity and power, the OTP window, the
// frame clock and the latch rule, the pixels of each source, and the plain face.
#include "rig/devices/camera/sensors/base/sensor_model.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "rig/board/failure.h"
#include "rig/devices/camera/sensors/tests/test_chip.h"

namespace rig::camera::sensors {
namespace {

using namespace std::chrono_literals;
using testing::kTestChip;

/// 3198 x 4128 / 792 MHz, to the nearest ns.
constexpr Duration kPeriod = 16'668'364ns;
/// 4128 / 792 MHz.
constexpr double kLineNs = 4128 / 0.792;

// Each test gets its own board, bus, chip and bus master, so register values, logs and board time
// start afresh.
class SensorModelTest : public ::testing::Test {
 protected:
  SensorModelTest() { bus.Attach(testing::kAddress, chip); }

  // The timing list has to go out before 0x0100 = 1, as starting with a timing register unset
  // throws Failure. The ASSERT ends only this helper on a failed write, not the calling test.
  void Stream() {
    testing::WriteTimingList(master);
    ASSERT_TRUE(master.Write(0x0100, {1}));
  }
  // The buffer takes its size from the chip's geometry at the time of the call, not from the
  // record. The stride equals the width, so the sample at (column, row) lies at row * width +
  // column.
  std::vector<uint16_t> Frame(const FrameRecord& frame) {
    std::vector<uint16_t> samples(size_t{chip.geometry().width} * chip.geometry().height);
    chip.Render(frame, samples, chip.geometry().width);
    return samples;
  }

  // Declaration order is construction order: the chip needs the board and the master needs the
  // bus, and the constructor's body attaches the chip once all four exist.
  Board board;
  I2cBus bus;
  SensorModel chip{board, kTestChip};
  testing::Master master{bus};
};

TEST_F(SensorModelTest, AnswersItsIdentityOnlyWhileItsRailsAreOn) {
  bool rails = false;
  // The callback reads the local by reference, so flipping it is enough to switch the supply; the
  // chip need not be told.
  chip.PowerFrom([&] { return rails; });
  EXPECT_TRUE(master.Read(0x0000, 2).empty());
  rails = true;
  EXPECT_EQ(master.Read(0x0000, 2), (std::vector<uint8_t>{0x03, 0x43}));
  EXPECT_EQ(master.Read(0x0008, 1), std::vector<uint8_t>{0x02});
  // A write is lost with the power; the identity comes back.
  ASSERT_TRUE(master.Write(0x0000, {0x55, 0x66, 0x77}));
  // The three bytes land at consecutive addresses from 0x0000, which puts 0x77 at 0x0002.
  EXPECT_EQ(master.Read(0x0002, 1), std::vector<uint8_t>{0x77});
  rails = false;
  EXPECT_TRUE(master.Read(0x0000, 1).empty());
  rails = true;
  // The 0 at 0x0002 shows that the 0x77 went with the power, while 0x03 and 0x43 replaced the 0x55
  // and 0x66 written over them.
  EXPECT_EQ(master.Read(0x0000, 3), (std::vector<uint8_t>{0x03, 0x43, 0x00}));
}

TEST_F(SensorModelTest, EveryByteReadIsLoggedWithItsAddressAndTime) {
  board.RunFor(5ms);
  const Time asked = board.now();
  ASSERT_EQ(master.Read(0x0000, 2), (std::vector<uint8_t>{0x03, 0x43}));
  // The spoilt byte comes back with its bits inverted: 0x02 ^ 0xFF = 0xFD.
  chip.SpoilNextRead();
  ASSERT_EQ(master.Read(0x0008, 1), std::vector<uint8_t>{0xFD});
  // One entry per byte, not per transaction: two from the first read and one from the second.
  ASSERT_EQ(chip.reads().size(), 3u);
  EXPECT_EQ(chip.reads()[0].address, 0x0000u);
  EXPECT_EQ(chip.reads()[0].value, 0x03);
  EXPECT_EQ(chip.reads()[1].address, 0x0001u);
  EXPECT_EQ(chip.reads()[1].value, 0x43);
  EXPECT_EQ(chip.reads()[2].address, 0x0008u);
  EXPECT_EQ(chip.reads()[2].value, 0xFD) << "as answered";
  EXPECT_GE(chip.reads()[0].at, asked);
  EXPECT_TRUE(chip.writes().empty()) << "the register address is no write";
}

TEST_F(SensorModelTest, ASoftwareResetStopsStreamingAndRestoresThePresets) {
  Stream();
  board.RunFor(20ms);
  ASSERT_TRUE(chip.streaming());
  // Overwriting an identity byte gives the reset something visible to restore.
  ASSERT_TRUE(master.Write(0x0000, {0x99}));
  ASSERT_TRUE(master.Write(0x0103, {1}));
  EXPECT_FALSE(chip.streaming());
  EXPECT_EQ(master.Read(0x0000, 1), std::vector<uint8_t>{0x03});
  const size_t frames = chip.frames().size();
  // 50 ms is almost three frame periods, so a frame clock that survived the reset would add to the
  // count.
  board.RunFor(50ms);
  EXPECT_EQ(chip.frames().size(), frames);
  // The lists are gone with the reset: streaming again without them fails the run.
  EXPECT_THROW(master.Write(0x0100, {1}), Failure);
}

TEST_F(SensorModelTest, AListThatLeavesATimingRegisterUnsetFailsTheRun) {
  // Each pass leaves out one register of the list. It needs a new chip, since one used before
  // would still hold the value that this pass omits.
  for (const testing::ListEntry& entry : testing::kTimingList) {
    Board fresh_board;
    I2cBus fresh_bus;
    SensorModel fresh(fresh_board, kTestChip);
    fresh_bus.Attach(testing::kAddress, fresh);
    testing::Master fresh_master(fresh_bus);
    testing::WriteTimingList(fresh_master, entry.reg);
    EXPECT_THROW(fresh_master.Write(0x0100, {1}), Failure) << std::hex << entry.reg;
  }
}

TEST_F(SensorModelTest, FramesComeEveryFrameLengthTimesLineLengthOverThePixelClock) {
  Stream();
  // The bus writes take no board time, so this is also the moment of the start write, from which
  // the start delay counts.
  const Time started = board.now();
  board.RunFor(100ms);
  ASSERT_GE(chip.frames().size(), 5u);
  EXPECT_EQ(chip.period(), kPeriod);
  for (size_t n = 0; n < chip.frames().size(); ++n) {
    // The period is a whole number of nanoseconds, so frame n is due exactly n periods after frame
    // 0, with no rounding drift to allow for.
    EXPECT_EQ(chip.frames()[n].start, started + kTestChip.start_delay + kPeriod * n) << n;
    EXPECT_EQ(chip.frames()[n].frame, n);
  }
  EXPECT_EQ(chip.geometry().pixel_clock, 792'000'000u);
  EXPECT_EQ(chip.geometry().width, 4224u);
  EXPECT_EQ(chip.geometry().height, 3024u);
}

TEST_F(SensorModelTest, AWriteBeforeTheLatchLineSetsExposureNextFrameAndGainsThisFrame) {
  Stream();
  board.RunFor(kTestChip.start_delay + 200us);  // frame 0, before its latch line (521 us)
  ASSERT_EQ(chip.frames().size(), 1u);
  // All four writes land 200 us into frame 0. The gains at 0x0205 and 0x020E still count for that
  // frame, while the exposure at 0x0202 and the frame length at 0x0340 wait for frame 1.
  master.WriteValue(0x0202, 1918, 2);
  master.WriteValue(0x0340, 4000, 2);
  master.WriteValue(0x0205, 0xBE, 1);
  master.WriteValue(0x020E, 0x0157, 2);
  // This ends 200 us into frame 1, because frame 0 keeps its old length of 3198 lines although
  // 4000 is already written.
  board.RunFor(kPeriod);
  ASSERT_EQ(chip.frames().size(), 2u);
  // Copies, since f1 is used again after a further run has added frames to the list.
  const FrameRecord f0 = chip.frames()[0];
  const FrameRecord f1 = chip.frames()[1];
  EXPECT_EQ(f0.exposure_lines, 1000u);
  EXPECT_EQ(f0.frame_length, 3198u);
  EXPECT_EQ(f0.analogue_code, 0xBEu);
  EXPECT_EQ(f0.digital_gain, 0x0157u);
  EXPECT_EQ(f1.exposure_lines, 1918u);
  EXPECT_EQ(f1.frame_length, 4000u);
  // Frame 1 lasts 4000 lines: 4000 x 4128 / 792 MHz.
  board.RunFor(25ms);
  ASSERT_GE(chip.frames().size(), 3u);
  EXPECT_EQ(chip.frames()[2].start - f1.start, 20'848'485ns);
}

TEST_F(SensorModelTest, EachFrameRecordsWhenItsExposureWasLatched) {
  Stream();
  const Time started = board.now();
  board.RunFor(kPeriod * 3);
  ASSERT_GE(chip.frames().size(), 3u);
  const Duration latch_line(static_cast<int64_t>(std::llround(kLineNs * 100)));
  EXPECT_EQ(chip.frames()[0].latched, started) << "the stream's start";
  // Frame n takes its exposure at the latch line of frame n - 1. Frame 0 has no predecessor and is
  // checked apart.
  for (size_t n = 1; n < chip.frames().size(); ++n) {
    EXPECT_EQ(chip.frames()[n].latched, chip.frames()[n - 1].start + latch_line) << n;
  }
}

TEST_F(SensorModelTest, StopAfterHoldsTheFramesBackUntilResume) {
  chip.StopAfter(3);
  Stream();
  // Six periods would bring six frames without the hold. A held chip still counts as streaming, so
  // the two states are checked separately.
  board.RunFor(kPeriod * 6);
  EXPECT_EQ(chip.frames().size(), 3u);
  EXPECT_TRUE(chip.streaming());
  EXPECT_TRUE(chip.held());
  const Time resumed = board.now();
  chip.Resume();
  EXPECT_FALSE(chip.held());
  // Frames 3 and 4 start at 0 and 1 period after the resume. A sixth would be due at exactly 2
  // periods, and stopping 1 ns short keeps it out of the count.
  board.RunFor(kPeriod * 2 - 1ns);
  ASSERT_EQ(chip.frames().size(), 5u);
  EXPECT_EQ(chip.frames()[3].start, resumed) << "at once";
  EXPECT_EQ(chip.frames()[3].frame, 3u) << "the stream goes on";
  EXPECT_EQ(chip.frames()[4].start, resumed + kPeriod);
}

TEST_F(SensorModelTest, AWriteAfterTheLatchLineWaitsAFrameMore) {
  Stream();
  // Frame 0 latches at 100 lines, 521.2 us after its start.
  board.RunFor(kTestChip.start_delay + Duration(static_cast<int64_t>(kLineNs * 100)) + 10us);
  // Both writes come 10 us too late for frame 0's latch, so frame 1's latch is the first to see
  // them: the gain then shows in frame 1 itself and the exposure in frame 2.
  master.WriteValue(0x0202, 1918, 2);
  master.WriteValue(0x0205, 0x40, 1);
  board.RunFor(kPeriod * 2);
  ASSERT_GE(chip.frames().size(), 3u);
  EXPECT_EQ(chip.frames()[0].analogue_code, 0u);
  EXPECT_EQ(chip.frames()[1].analogue_code, 0x40u);
  EXPECT_EQ(chip.frames()[1].exposure_lines, 1000u);
  EXPECT_EQ(chip.frames()[2].exposure_lines, 1918u);
}

TEST_F(SensorModelTest, TheOtpWindowLoadsAPageAfterItsTrigger) {
  std::vector<uint8_t> image(200);
  // Below 256 the XOR gives each index a different value, so a page loaded from the wrong offset
  // cannot match by chance.
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i ^ 0x5A);
  chip.SetOtpImage(image);
  EXPECT_EQ(master.Read(0x3201, 1), std::vector<uint8_t>{0x01}) << "ready at power-up";
  ASSERT_TRUE(master.Write(0x3202, {3}));
  ASSERT_TRUE(master.Write(0x3200, {1}));
  EXPECT_EQ(master.Read(0x3201, 1), std::vector<uint8_t>{0x00});
  // The page is the one named at the trigger: a later page write waits for the next command.
  ASSERT_TRUE(master.Write(0x3202, {1}));
  board.RunFor(kTestChip.otp.load_time);
  EXPECT_EQ(master.Read(0x3201, 1), std::vector<uint8_t>{0x01});
  const std::vector<uint8_t> window = master.Read(0x3204, 64);
  // Page 3 begins at byte 192 of a 200-byte image: the first 8 window bytes come from the image,
  // and the other 56, past its end, read 0.
  for (size_t i = 0; i < 64; ++i) {
    const size_t at = 3 * 64 + i;
    EXPECT_EQ(window[i], at < image.size() ? image[at] : 0) << i;
  }
  // Another command leaves the window as it is.
  ASSERT_TRUE(master.Write(0x3202, {0}));
  // Had command 2 loaded page 0, the window would begin with image[0] = 0x5A; it keeps image[192]
  // = 0xC0 ^ 0x5A = 0x9A.
  ASSERT_TRUE(master.Write(0x3200, {2}));
  board.RunFor(1ms);
  EXPECT_EQ(master.Read(0x3204, 1), std::vector<uint8_t>{image[192]});
}

TEST_F(SensorModelTest, SolidColourFollowsItsFourRegistersInBayerOrder) {
  Stream();
  // Four different values, so that two registers swapped would show, Gr and Gb included.
  master.WriteValue(0x0602, 100, 2);   // R
  master.WriteValue(0x0604, 200, 2);   // Gr
  master.WriteValue(0x0606, 300, 2);   // B
  master.WriteValue(0x0608, 1023, 2);  // Gb
  master.WriteValue(0x0600, 1, 2);
  // A period and 1 ms reaches into frame 1, so the last record is a frame that started after the
  // pattern was written.
  board.RunFor(kPeriod + 1ms);
  const std::vector<uint16_t> frame = Frame(chip.frames().back());
  const uint32_t w = 4224;
  EXPECT_EQ(frame[0], 100);
  EXPECT_EQ(frame[1], 200);
  EXPECT_EQ(frame[w], 1023);
  EXPECT_EQ(frame[w + 1], 300);
  EXPECT_EQ(frame[3023 * w + 4223], 300) << "odd row, odd column";
  // Mirrored over a window of even width starting at 0, the line begins at an odd column.
  master.WriteValue(0x0101, 1, 1);
  board.RunFor(kPeriod);
  const std::vector<uint16_t> mirrored = Frame(chip.frames().back());
  EXPECT_EQ(mirrored[0], 200);
  EXPECT_EQ(mirrored[1], 100);
}

TEST_F(SensorModelTest, ColourBarsAreEightEqualBarsReversedByTheMirror) {
  Stream();
  master.WriteValue(0x0600, 2, 2);
  board.RunFor(kPeriod + 1ms);
  const std::vector<uint16_t> frame = Frame(chip.frames().back());
  // A bar is 528 columns wide. As that is even, every bar begins on an R column in row 0 and a Gb
  // column in row 1.
  const uint32_t w = 4224, bar = w / 8;
  // Row 0 holds R and Gr; row 1 Gb and B. White, yellow, cyan, green, magenta, red, blue, black.
  const uint16_t red[8] = {1023, 1023, 0, 0, 1023, 1023, 0, 0};
  const uint16_t green[8] = {1023, 1023, 1023, 1023, 0, 0, 0, 0};
  const uint16_t blue[8] = {1023, 0, 1023, 0, 1023, 0, 1023, 0};
  for (uint32_t b = 0; b < 8; ++b) {
    EXPECT_EQ(frame[b * bar], red[b]) << b;
    EXPECT_EQ(frame[b * bar + 1], green[b]) << b;
    EXPECT_EQ(frame[w + b * bar], green[b]) << b;
    EXPECT_EQ(frame[w + b * bar + 1], blue[b]) << b;
  }
  // The value 3 turns the picture both ways, columns and rows, where 1 only mirrors the line.
  master.WriteValue(0x0101, 3, 1);
  board.RunFor(kPeriod);
  const std::vector<uint16_t> turned = Frame(chip.frames().back());
  // Column 0 is array column 4223 (Gr/B), row 0 array row 3023 (Gb/B): the black bar's blue.
  EXPECT_EQ(turned[0], 0);
  EXPECT_EQ(turned[w - 1], 1023) << "array column 0 of row 3023: Gb of the white bar";
  // Column 4224 - 528 - 1 = 3695 shows array column 4223 - 3695 = 528, the yellow bar's first and
  // an even one, hence Gb. The next check is array column 529, which is odd and holds B.
  EXPECT_EQ(turned[w - bar - 1], 1023) << "Gb of the yellow bar";
  EXPECT_EQ(turned[w - bar - 2], 0) << "B of the yellow bar";
}

TEST_F(SensorModelTest, TheSceneIsBlackPlusLightTimesExposureTimesGainsClipped) {
  Stream();
  chip.SetScene({.red = 40, .green = 100, .blue = 400});
  master.WriteValue(0x0205, 128, 1);     // 2x
  master.WriteValue(0x020E, 0x0180, 2);  // 1.5x
  board.RunFor(kPeriod + 1ms);
  const FrameRecord& frame = chip.frames().back();
  // 1000 lines last 5.212 ms. With a total gain of 3, red gives 64 + 40 x 5.212 x 3 = 689, while
  // green's 64 + 1563.6 already passes 1023 and is clipped like blue.
  const double ms = 1000 * kLineNs * 1e-6;  // 1000 lines
  auto expected = [&](double light) {
    return static_cast<uint16_t>(std::min(1023.0, std::round(64 + light * ms * 2 * 1.5)));
  };
  EXPECT_EQ(chip.Sample(frame, 0, 0), expected(40));
  EXPECT_EQ(chip.Sample(frame, 1, 0), expected(100));
  EXPECT_EQ(chip.Sample(frame, 0, 1), expected(100));
  EXPECT_EQ(chip.Sample(frame, 1, 1), 1023) << "clipped";
  const std::vector<uint16_t> samples = Frame(frame);
  // Row 7, column 9: a whole rendered frame and a single sample must agree.
  EXPECT_EQ(samples[4224 * 7 + 9], chip.Sample(frame, 9, 7));
}

TEST_F(SensorModelTest, APatternItDoesNotKnowIsNotModelled) {
  Stream();
  master.WriteValue(0x0600, 3, 2);
  // The write and the streaming go through with the unknown pattern; only rendering the frame
  // throws.
  board.RunFor(kPeriod + 1ms);
  std::vector<uint16_t> samples(4224 * 3024);
  EXPECT_THROW(chip.Render(chip.frames().back(), samples, 4224), Failure);
}

TEST_F(SensorModelTest, BinningKeepsTheBayerPhase) {
  Stream();
  master.WriteValue(0x0900, 1, 1);
  // 0x22 bins by 2 in both directions, so the output size below is halved too: 4224 / 2 = 2112 and
  // 3024 / 2 = 1512.
  master.WriteValue(0x0901, 0x22, 1);
  master.WriteValue(0x034C, 2112, 2);
  master.WriteValue(0x034E, 1512, 2);
  master.WriteValue(0x0344, 1, 2);  // an odd start: the first sample is Gr
  master.WriteValue(0x0602, 10, 2);
  master.WriteValue(0x0604, 20, 2);
  master.WriteValue(0x0600, 1, 2);
  board.RunFor(kPeriod + 1ms);
  EXPECT_EQ(chip.geometry().binning.horizontal, 2u);
  const FrameRecord& frame = chip.frames().back();
  EXPECT_EQ(chip.Sample(frame, 0, 0), 20);
  // Stepping by two columns from column 1 would meet Gr every time and give 20 throughout; the 10
  // here shows that the colours still alternate after binning.
  EXPECT_EQ(chip.Sample(frame, 1, 0), 10);
  EXPECT_EQ(chip.Sample(frame, 2, 0), 20);
}

TEST_F(SensorModelTest, TheFacesStallUnplugSpoilAndFlip) {
  // A stalled chip leaves reads unanswered and recovers by itself once the time is up.
  chip.Stall(2ms);
  EXPECT_TRUE(master.Read(0x0000, 1).empty());
  board.RunFor(2ms);
  EXPECT_EQ(master.Read(0x0000, 1), std::vector<uint8_t>{0x03});

  chip.SpoilNextRead();
  // Only the first byte of the transaction is inverted, 0x03 to 0xFC; the second arrives intact.
  EXPECT_EQ(master.Read(0x0000, 2), (std::vector<uint8_t>{0xFC, 0x43}));
  EXPECT_EQ(master.Read(0x0000, 1), std::vector<uint8_t>{0x03}) << "only the next";

  // Bytes count from 0, so index 3 of 0x40 0x00 0x01 0x02 is the second data byte, and 0x02 ^ 0x80
  // = 0x82.
  chip.FlipReceivedByte(3, 0x80);  // address high, address low, then data
  chip.ClearWrites();
  ASSERT_TRUE(master.Write(0x4000, {0x01, 0x02}));
  EXPECT_EQ(chip[0x4000], 0x01);
  EXPECT_EQ(chip[0x4001], 0x82);
  ASSERT_EQ(chip.writes().size(), 2u);
  EXPECT_EQ(chip.writes()[1].address, 0x4001u);
  EXPECT_EQ(chip.writes()[1].value, 0x82) << "as it landed";

  chip.SetTemperature(42.7);
  // The register holds whole degrees, and the fraction of 42.7 is dropped, not rounded up.
  EXPECT_EQ(master.Read(0x013A, 1), std::vector<uint8_t>{42});
  ASSERT_TRUE(master.Write(0x0103, {1}));
  EXPECT_EQ(master.Read(0x013A, 1), std::vector<uint8_t>{42}) << "kept over a reset";

  // The reset above cleared the timing registers; this works because the helper writes the whole
  // list again.
  Stream();
  board.RunFor(20ms);
  chip.Unplug();
  EXPECT_FALSE(chip.streaming());
  EXPECT_TRUE(master.Read(0x0000, 1).empty());
  chip.Plug();
  EXPECT_EQ(master.Read(0x0000, 1), std::vector<uint8_t>{0x03});
}

}  // namespace
}  // namespace rig::camera::sensors
