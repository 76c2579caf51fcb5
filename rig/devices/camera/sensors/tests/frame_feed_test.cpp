// The frame feed against the ISP's words: time code and frame start, frame end, the frame in
// memory through the SIF's output DMA channel, and its done bits; nothing while the link is down.
#include "rig/devices/camera/sensors/base/frame_feed.h"

#include <cstring>

#include <gtest/gtest.h>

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
  FrameFeed feed{board, banks.configuration(), banks.bank(0), chip, 1, [this] { return link_up; }};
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

TEST_F(FrameFeedTest, ADisabledChannelTakesNoFrameButTheEventsCome) {
  Stream();
  board.RunFor(17ms);
  EXPECT_EQ(bank0().Peek32(kFrameStatus) & 0xC, 0xCu);
  EXPECT_EQ(bank0().Peek32(kDmaStatus), 0u);
  EXPECT_EQ(feed.delivered(), 0u);
}

TEST_F(FrameFeedTest, APackedOrOtherFormatIsNotModelled) {
  for (const uint32_t format : {1u << 8, 2u << 8 | 1u << 16}) {
    Board b;
    IspBanks isp(b);
    I2cBus lines;
    SensorModel c(b, testing::kTestChip);
    lines.Attach(testing::kAddress, c);
    testing::Master m(lines);
    FrameFeed f(b, isp.configuration(), isp.bank(0), c, 1, nullptr);
    b.bus().AddRam("frames", kBuffer, 32 * 1024 * 1024);
    isp.bank(0).Poke32(kChannel, 1);
    isp.bank(0).Poke32(kChannel + 16, format);
    testing::WriteTimingList(m);
    ASSERT_TRUE(m.Write(0x0100, {1}));
    EXPECT_THROW(b.RunFor(20ms), Failure) << std::hex << format;
  }
}

}  // namespace
}  // namespace rig::camera::sensors
