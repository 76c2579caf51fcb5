// The frame feed against the ISP's words: time code and frame start, frame end, the frame in
// memory through the SIF's output DMA channel (as far as its window and the frame both reach), and
// its done bits; nothing while the link is down or the interface takes another input.
// With arming required: a frame is written only after a go armed it, a late go shows at once, the
// dones come in the chosen order, and error bits can be injected. The truths of the frames and the
// renderings that the feed keeps.
#include "rig/devices/camera/sensors/base/frame_feed.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "rig/board/failure.h"
#include "rig/devices/camera/isp_banks.h"
#include "rig/devices/camera/sensors/tests/test_chip.h"

namespace rig::camera::sensors {
namespace {

using namespace std::chrono_literals;

constexpr uint64_t kBuffer = 0x4000'0000;
/// SIF 1: its output channel, the status words of sources 3 (frame events) and 73 (DMA done).
constexpr uint32_t kChannel = 0x90794;
constexpr uint32_t kFrameStatus = 0x588, kDmaStatus = 0x6CC;
constexpr uint32_t kRaw10Unpacked = 1u << 8 | 1u << 16;
constexpr uint32_t kStride = 4224 * 2 + 64;  // a multiple of 64

class FrameFeedTest : public ::testing::Test {
 protected:
  FrameFeedTest() {
    bus.Attach(testing::kAddress, chip);
    board.bus().AddRam("frames", kBuffer, 32 * 1024 * 1024);
    banks.configuration().time_code().Control(1u << 31 | 2);
  }
  Storage& bank0() { return banks.bank(0); }
  void ArmChannel(uint32_t format = kRaw10Unpacked) {
    bank0().Poke32(kChannel + 0, 1);
    bank0().Poke32(kChannel + 4 * 4, format);
    bank0().Poke32(kChannel + 4 * 5, static_cast<uint32_t>(kBuffer));
    bank0().Poke32(kChannel + 4 * 6, kStride);
    bank0().Poke32(kChannel + 4 * 8, 3024u << 16 | 4224u);
  }
  void Stream() {
    testing::WriteTimingList(master);
    master.WriteValue(0x0602, 0, 2);
    master.WriteValue(0x0604, 1023, 2);
    master.WriteValue(0x0608, 1023, 2);
    master.WriteValue(0x0606, 0, 2);
    master.WriteValue(0x0600, 1, 2);
    ASSERT_TRUE(master.Write(0x0100, {1}));
  }
  uint16_t SampleAt(uint32_t column, uint32_t row) {
    uint16_t value;
    std::memcpy(&value, board.bus().Bytes(kBuffer + row * kStride + 2 * column, 2).data(), 2);
    return value;
  }

  Board board;
  IspBanks banks{board};
  I2cBus bus;
  SensorModel chip{board, testing::kTestChip};
  testing::Master master{bus};
  bool link_up = true;
  FrameFeed feed{board, banks, chip, 1, [this] { return link_up; }};
};

TEST_F(FrameFeedTest, AFrameStartsEndsAndLandsInTheOutputBuffer) {
  ArmChannel();
  Stream();
  board.RunFor(testing::kTestChip.start_delay + 1us);
  EXPECT_EQ(bank0().Peek32(kFrameStatus) & 0xC, 0x4u) << "frame start";
  // The time code at the frame start, at 6 MHz.
  const uint64_t start_code =
      uint64_t{bank0().Peek32(0x0FC + 8 + 4)} << 32 | bank0().Peek32(0x0FC + 8);
  EXPECT_EQ(start_code, 6 * 100u);
  EXPECT_EQ(bank0().Peek32(kDmaStatus) & 0xC, 0u);
  // The last of 3024 lines of 4128 clocks at 792 MHz: 15,761.45 us after the start.
  board.RunFor(15'760us);
  EXPECT_EQ(bank0().Peek32(kFrameStatus) & 0x8, 0u);
  board.RunFor(1us);
  EXPECT_EQ(bank0().Peek32(kFrameStatus) & 0x8, 0x8u) << "frame end";
  EXPECT_EQ(bank0().Peek32(kDmaStatus) & 0xC, 0x8u) << "SIF 1's DMA done";
  EXPECT_EQ(feed.delivered(), 1u);
  EXPECT_EQ(SampleAt(0, 0), 0);
  EXPECT_EQ(SampleAt(1, 0), 1023);
  EXPECT_EQ(SampleAt(0, 1), 1023);
  EXPECT_EQ(SampleAt(4223, 3023), 0);
  EXPECT_EQ(SampleAt(4222, 3023), 1023);
}

TEST_F(FrameFeedTest, NothingFlowsWhileTheLinkIsDown) {
  ArmChannel();
  link_up = false;
  Stream();
  board.RunFor(40ms);
  EXPECT_EQ(bank0().Peek32(kFrameStatus) & 0xC, 0u);
  EXPECT_EQ(feed.delivered(), 0u);
  EXPECT_EQ(feed.dropped(), 3u);
  link_up = true;
  board.RunFor(30ms);
  EXPECT_EQ(feed.delivered(), 1u);
}

// SIF 1's input word (destination 536) selecting input DMA 1 (5), as a replay leaves it: the chip
// streams on, but its frames do not reach the interface until the word selects the link again.
TEST_F(FrameFeedTest, NothingReachesTheInterfaceWhileItsInputSelectsAnotherSource) {
  constexpr uint32_t kSif1Input = 0x8C0;
  ArmChannel();
  banks.configuration().Poke32(kSif1Input, 5);
  Stream();
  board.RunFor(40ms);
  EXPECT_EQ(bank0().Peek32(kFrameStatus) & 0xC, 0u);
  EXPECT_EQ(bank0().Peek32(kDmaStatus) & 0xC, 0u);
  EXPECT_EQ(feed.delivered(), 0u);
  EXPECT_EQ(feed.dropped(), 3u);
  EXPECT_TRUE(feed.truths().empty());
  banks.configuration().Poke32(kSif1Input, 0);
  board.RunFor(30ms);
  EXPECT_EQ(feed.delivered(), 1u);
}

TEST_F(FrameFeedTest, ADisabledChannelTakesNoFrameButTheEventsCome) {
  Stream();
  board.RunFor(17ms);
  EXPECT_EQ(bank0().Peek32(kFrameStatus) & 0xC, 0xCu);
  EXPECT_EQ(bank0().Peek32(kDmaStatus), 0u);
  EXPECT_EQ(feed.delivered(), 0u);
}

TEST_F(FrameFeedTest, UnpackedRaw14TakesTheChipsSamplesUnchanged) {
  // The capture line's reset format: RAW14 unpacked names a 16-bit container, the 10-bit samples
  // are not scaled.
  ArmChannel(3u << 8 | 1u << 16);
  Stream();
  board.RunFor(testing::kTestChip.start_delay + 15'762us);
  ASSERT_EQ(feed.delivered(), 1u);
  EXPECT_EQ(SampleAt(0, 0), 0);
  EXPECT_EQ(SampleAt(1, 0), 1023);
  EXPECT_EQ(SampleAt(0, 1), 1023);
  EXPECT_EQ(SampleAt(4222, 3023), 1023);
}

TEST_F(FrameFeedTest, RawEightAndPackedFormatsLayTheLinesOutAsTheDmaWritesThem) {
  // The test chip's checkerboard of 0 and 1023: a line of 0, 1023, 0, 1023 ... and the next of
  // 1023, 0, 1023, 0 ... Unpacked RAW8 keeps a sample's low byte; packed, the samples run as a
  // bit stream from bit 0 of the line's first byte.
  const struct {
    const char* format;
    uint32_t word;
    std::vector<uint8_t> line0, line1;
  } cases[] = {
      {"RAW8 unpacked", 0u << 8 | 1u << 16, {0x00, 0xFF, 0x00, 0xFF}, {0xFF, 0x00, 0xFF, 0x00}},
      {"RAW8 packed", 0u << 8, {0x00, 0xFF, 0x00, 0xFF}, {0xFF, 0x00, 0xFF, 0x00}},
      {"RAW10 packed", 1u << 8, {0x00, 0xFC, 0x0F, 0xC0, 0xFF}, {0xFF, 0x03, 0xF0, 0x3F, 0x00}},
      {"RAW12 packed", 2u << 8, {0x00, 0xF0, 0x3F}, {0xFF, 0x03, 0x00}},
      {"RAW16 packed", 4u << 8, {0x00, 0x00, 0xFF, 0x03}, {0xFF, 0x03, 0x00, 0x00}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    Board b;
    IspBanks isp(b);
    I2cBus lines;
    SensorModel sensor(b, testing::kTestChip);
    lines.Attach(testing::kAddress, sensor);
    testing::Master m(lines);
    FrameFeed f(b, isp, sensor, 1, nullptr);
    b.bus().AddRam("frames", kBuffer, 32 * 1024 * 1024);
    isp.configuration().time_code().Control(1u << 31 | 2);
    isp.bank(0).Poke32(kChannel + 0, 1);
    isp.bank(0).Poke32(kChannel + 4 * 4, c.word);
    isp.bank(0).Poke32(kChannel + 4 * 5, static_cast<uint32_t>(kBuffer));
    isp.bank(0).Poke32(kChannel + 4 * 6, kStride);
    isp.bank(0).Poke32(kChannel + 4 * 8, 3024u << 16 | 4224u);
    // A guard byte between the end of the first line and the next line's start.
    const uint64_t guard = kBuffer + kStride - 1;
    b.bus().Bytes(guard, 1)[0] = std::byte{0x5A};
    testing::WriteTimingList(m);
    m.WriteValue(0x0602, 0, 2);
    m.WriteValue(0x0604, 1023, 2);
    m.WriteValue(0x0608, 1023, 2);
    m.WriteValue(0x0606, 0, 2);
    m.WriteValue(0x0600, 1, 2);
    ASSERT_TRUE(m.Write(0x0100, {1}));
    b.RunFor(testing::kTestChip.start_delay + 15'762us);
    ASSERT_EQ(f.delivered(), 1u);
    const auto bytes = [&](uint32_t row, size_t count) {
      const std::span<const std::byte> at = b.bus().Bytes(kBuffer + row * kStride, count);
      std::vector<uint8_t> out(count);
      std::memcpy(out.data(), at.data(), count);
      return out;
    };
    EXPECT_EQ(bytes(0, c.line0.size()), c.line0);
    EXPECT_EQ(bytes(1, c.line1.size()), c.line1);
    EXPECT_EQ(b.bus().Bytes(guard, 1)[0], std::byte{0x5A}) << "written past the line";
  }
}

TEST_F(FrameFeedTest, AFormatOtherThanRawIsNotModelled) {
  // Unpacked ARGB8888.
  ArmChannel(9u << 8 | 1u << 16);
  Stream();
  EXPECT_THROW(board.RunFor(testing::kTestChip.start_delay + 15'762us), Failure);
}

/// An output DMA window of its own size, for a frame of the test chip's 4224 x 3024.
struct Window {
  const char* name;
  uint32_t width, height;
};

class FrameFeedWindowTest : public FrameFeedTest, public ::testing::WithParamInterface<Window> {};

TEST_P(FrameFeedWindowTest, AWindowOtherThanTheFrameGetsTheSamplesThatCome) {
  // The test chip's checkerboard: 0 where column + line is even, 1023 where it is odd.
  const auto chip_sample = [](uint32_t column, uint32_t row) -> uint16_t {
    return (column + row) % 2 != 0 ? 1023 : 0;
  };
  constexpr uint16_t kUntouched = 0xA5A5;
  const std::span<std::byte> memory = board.bus().Bytes(kBuffer, uint64_t{kStride} * 3040);
  std::ranges::fill(memory, std::byte{0xA5});
  const Window& window = GetParam();
  ArmChannel();
  bank0().Poke32(kChannel + 4 * 8, window.height << 16 | window.width);
  Stream();
  board.RunFor(testing::kTestChip.start_delay + 15'762us);
  ASSERT_EQ(feed.delivered(), 1u);
  const uint32_t columns = std::min(window.width, 4224u);
  const uint32_t rows = std::min(window.height, 3024u);
  EXPECT_EQ(SampleAt(columns - 1, 0), chip_sample(columns - 1, 0));
  EXPECT_EQ(SampleAt(columns - 2, rows - 1), chip_sample(columns - 2, rows - 1));
  EXPECT_EQ(SampleAt(columns - 1, rows - 1), chip_sample(columns - 1, rows - 1));
  EXPECT_EQ(SampleAt(columns, 0), kUntouched) << "past the frame's line or the window's";
  EXPECT_EQ(SampleAt(0, rows), kUntouched) << "past the frame's last line or the window's";
}

INSTANTIATE_TEST_SUITE_P(Windows, FrameFeedWindowTest,
                         ::testing::Values(Window{"WiderAndTaller", 4224 + 32, 3024 + 8},
                                           Window{"NarrowerAndLower", 2000, 100}),
                         [](const ::testing::TestParamInfo<Window>& window) {
                           return std::string(window.param.name);
                         });

class ArmedFrameFeedTest : public FrameFeedTest {
 protected:
  static constexpr uint32_t kArmed = 0x100, kBusySif1 = 0x2;
  static constexpr uint32_t kBusyWord = 0x514;

  ArmedFrameFeedTest() { ArmChannel(); }
  void Go() { banks.configuration().Write(q6isp::wire::config_block::Go(1), 4, 1); }
  uint32_t FrameStatus() { return bank0().Peek32(kFrameStatus); }
  uint32_t DmaDone() { return bank0().Peek32(kDmaStatus) & 0xC; }
  uint32_t SourceDone() { return bank0().Peek32(kSourceDoneStatus) & kBusySif1; }
  void Clear() {
    for (const uint32_t status : {kFrameStatus, kDmaStatus, kSourceDoneStatus}) {
      bank0().Poke32(status, 0);
    }
  }
  /// Runs until frame n (from 0) has started, then 1 us more.
  void RunToStartOf(size_t n) {
    board.RunUntil([&] { return chip.frames().size() > n; }, 100ms, "a frame start");
    board.RunFor(1us);
  }
  /// Runs from a frame's start past its end (3024 lines: 15,761.45 us), by 1 us.
  void RunPastEnd() { board.RunFor(15'761us); }

  SifArming& arming = feed.RequireArming();
  const uint32_t kSourceDoneStatus = q6isp::wire::SourceEntry(67)->status;
};

TEST_F(ArmedFrameFeedTest, AFrameIsWrittenOnlyWhenAGoBeforeItsStartArmedIt) {
  Stream();
  RunToStartOf(0);
  EXPECT_EQ(FrameStatus() & (0x4 | kArmed), 0x4u) << "no go yet: the frame is not armed";
  EXPECT_EQ(bank0().Peek32(kBusyWord) & kBusySif1, 0u);
  RunPastEnd();
  EXPECT_EQ(FrameStatus() & 0x8, 0x8u) << "the frame ends either way";
  EXPECT_EQ(DmaDone() | SourceDone(), 0u);
  EXPECT_EQ(feed.delivered(), 0u);
  EXPECT_EQ(arming.unarmed_frames(), 1u);

  Clear();
  Go();
  EXPECT_EQ(FrameStatus() & kArmed, 0u) << "a go between frames arms the next one";
  RunToStartOf(1);
  EXPECT_EQ(FrameStatus() & (0x4 | kArmed), 0x4u | kArmed);
  EXPECT_EQ(bank0().Peek32(kBusyWord) & kBusySif1, kBusySif1) << "busy while the frame comes";
  RunPastEnd();
  EXPECT_EQ(bank0().Peek32(kBusyWord) & kBusySif1, 0u);
  EXPECT_EQ(feed.delivered(), 1u);
  EXPECT_EQ(SampleAt(1, 0), 1023);
  EXPECT_EQ(arming.armed_frames(), 1u);

  Clear();
  RunToStartOf(2);
  RunPastEnd();
  EXPECT_EQ(feed.delivered(), 1u) << "one go arms one frame";
}

TEST_F(ArmedFrameFeedTest, AGoDuringAnUnarmedFrameShowsAtOnceAndArmsTheNext) {
  Stream();
  RunToStartOf(0);
  Clear();
  Go();
  EXPECT_EQ(FrameStatus() & kArmed, kArmed) << "later than the frame's rising sync";
  EXPECT_EQ(arming.late_gos(), 1u);
  RunPastEnd();
  EXPECT_EQ(feed.delivered(), 0u);
  RunToStartOf(1);
  RunPastEnd();
  EXPECT_EQ(feed.delivered(), 1u);
}

TEST_F(ArmedFrameFeedTest, TheDonesComeInTheChosenOrder) {
  Stream();
  for (const auto order : {SifArming::DoneOrder::kDmaFirst, SifArming::DoneOrder::kSourceFirst}) {
    arming.SetDoneOrder(order, 20us);
    Go();
    const size_t next = chip.frames().size();
    RunToStartOf(next);
    Clear();
    RunPastEnd();
    const bool dma_first = order == SifArming::DoneOrder::kDmaFirst;
    EXPECT_EQ(DmaDone() != 0, dma_first);
    EXPECT_EQ(SourceDone() != 0, !dma_first);
    board.RunFor(20us);
    EXPECT_EQ(DmaDone(), 0x8u);
    EXPECT_EQ(SourceDone(), kBusySif1);
  }
  EXPECT_EQ(feed.delivered(), 2u);
}

TEST_F(ArmedFrameFeedTest, AGoOnBankOneWritesThroughBankOnesChannel) {
  // Bank 0's channel points elsewhere and is switched off; bank 1's is the frame's.
  constexpr uint64_t kBankOneBuffer = 0x5000'0000;
  board.bus().AddRam("bank one frames", kBankOneBuffer, 32 * 1024 * 1024);
  bank0().Poke32(kChannel + 0, 0);
  Storage& bank1 = banks.bank(1);
  bank1.Poke32(kChannel + 0, 1);
  bank1.Poke32(kChannel + 4 * 4, kRaw10Unpacked);
  bank1.Poke32(kChannel + 4 * 5, static_cast<uint32_t>(kBankOneBuffer));
  bank1.Poke32(kChannel + 4 * 6, kStride);
  bank1.Poke32(kChannel + 4 * 8, 3024u << 16 | 4224u);
  Stream();
  banks.configuration().Write(q6isp::wire::config_block::Go(1), 4, 1u << 1 | 1);
  RunToStartOf(0);
  RunPastEnd();
  EXPECT_EQ(feed.delivered(), 1u);
  uint16_t sample = 0;
  std::memcpy(&sample, board.bus().Bytes(kBankOneBuffer + 2, 2).data(), 2);
  EXPECT_EQ(sample, 1023) << "the frame went through bank 1's channel";
  EXPECT_EQ(SampleAt(1, 0), 0) << "bank 0's buffer is untouched";
}

TEST_F(ArmedFrameFeedTest, InjectedErrorsReachTheStatusAndOthersAreRefused) {
  arming.InjectError(0xCE0);
  EXPECT_EQ(FrameStatus() & 0xCE0, 0xCE0u);
  EXPECT_THROW(arming.InjectError(0x100), Failure);
  EXPECT_THROW(arming.InjectError(0), Failure);
}

TEST_F(ArmedFrameFeedTest, EachFrameIsTrueToItsLatchedTimeCodeAndTheLastSixteenAreKept) {
  Stream();
  // Arm every second frame of 20: 1, 3, ..., 19.
  for (size_t n = 0; n < 20; ++n) {
    if (n % 2 == 1) Go();
    RunToStartOf(n);
    RunPastEnd();
  }
  const std::vector<FrameTruth>& truths = feed.truths();
  ASSERT_EQ(truths.size(), 20u);
  for (size_t n = 0; n < truths.size(); ++n) {
    EXPECT_EQ(truths[n].frame.frame, n);
    // 6 MHz from the counter's start: the first frame 100 us in, then a period each.
    const uint64_t code = (truths[n].frame.start - Time{}) / 1ns * 6 / 1000;
    EXPECT_EQ(truths[n].time_code, code) << n;
    EXPECT_EQ(truths[n].armed, n % 2 == 1) << n;
    EXPECT_EQ(truths[n].written, truths[n].armed) << n;
    EXPECT_EQ(feed.TruthAt(truths[n].time_code), &truths[n]);
  }
  // Ten frames were written, all still kept; unarmed ones have no rendering.
  EXPECT_EQ(feed.delivered(), 10u);
  EXPECT_FALSE(feed.RenderingAt(truths[1].time_code).empty());
  const std::span<const uint16_t> last = feed.RenderingAt(truths[19].time_code);
  ASSERT_EQ(last.size(), size_t{4224} * 3024);
  EXPECT_EQ(last[1], 1023u);
  EXPECT_EQ(last[size_t{4224} * 3024 - 1], 0u);
  EXPECT_TRUE(feed.RenderingAt(truths[18].time_code).empty());
  EXPECT_EQ(feed.TruthAt(12345), nullptr);
}

TEST_F(ArmedFrameFeedTest, StatusBitsComeWithTheNextFramesStartsAlone) {
  feed.RaiseWithFrames(0x20, 2);
  Stream();
  for (size_t n = 0; n < 3; ++n) {
    Clear();
    RunToStartOf(n);
    EXPECT_EQ(FrameStatus() & 0x24, n < 2 ? 0x24u : 0x4u) << n;
  }
  EXPECT_THROW(feed.RaiseWithFrames(0x4, 1), Failure);
}

}  // namespace
}  // namespace rig::camera::sensors
