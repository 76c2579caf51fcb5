// The IMX590's triggered frames at its sensor interface: in I2C-triggered sync each trigger is a
// frame start there, and its end follows a frame (1/120 s) later; with a transmitter-bank count
// a trigger plays that many frames back to back, one a bank of the context; without the sync it is
// nothing.
#include "rig/devices/camera/sensors/imx590/imx590_model.h"

#include <gtest/gtest.h>

#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "q6isp/drivers/SENSOR/IMX590/wire/imx590.h"
#include "rig/devices/camera/isp_banks.h"
#include "rig/devices/camera/sensors/base/frame_feed.h"
#include "rig/devices/camera/sensors/tests/test_chip.h"

namespace rig::camera::sensors {
namespace {

using namespace std::chrono_literals;
namespace reg = imx590::reg;

/// SIF 3: its frame events on interrupt source 5.
constexpr unsigned kSif = 3;

class Imx590Frames : public ::testing::Test {
 protected:
  Imx590Frames() { bus.Attach(testing::kAddress, chip); }
  uint32_t FrameStatus() {
    return banks.bank(0).Peek32(
        q6isp::wire::SourceEntry(FrameFeed::kFrameStartSource + kSif)->status);
  }

  Board board;
  IspBanks banks{board};
  I2cBus bus;
  Imx590Model chip{board, 3, 0x0190};
  testing::Master master{bus};
  FrameFeed feed{board, banks, chip, kSif, nullptr};
};

TEST_F(Imx590Frames, EachTriggerIsAFrameStartAndItsEndAFrameLater) {
  ASSERT_TRUE(master.WriteValue(reg::kSyncSource, 1, 1));
  ASSERT_TRUE(master.WriteValue(reg::kManualTrigger, 1, 1));
  EXPECT_EQ(FrameStatus() & 0xC, 0x4u);
  board.RunFor(8'333us);
  EXPECT_EQ(FrameStatus() & 0x8, 0u);
  board.RunFor(1us);
  EXPECT_EQ(FrameStatus() & 0x8, 0x8u);
  ASSERT_EQ(feed.truths().size(), 1u);
  EXPECT_EQ(feed.truths()[0].frame.frame, 0u);
  EXPECT_EQ(feed.delivered(), 0u) << "nothing armed the interface to write it";
}

TEST_F(Imx590Frames, ATriggerPlaysTheBankCountsFramesOneABankOfTheContext) {
  ASSERT_TRUE(master.Write(reg::kTbcSequence, {2, 0, 3, 1, 4}));
  ASSERT_TRUE(master.WriteValue(reg::kSyncSource, 1, 1));
  ASSERT_TRUE(master.WriteValue(reg::kManualTrigger, 1, 1));
  board.RunFor(4 * 8'333us);
  EXPECT_EQ(chip[reg::kTriggerTaken], 1) << "taken until the cycle's last frame ends";
  board.RunFor(4us);
  EXPECT_EQ(chip[reg::kTriggerTaken], 0);
  const std::vector<Imx590Model::TofFrame>& frames = chip.tof_frames();
  ASSERT_EQ(frames.size(), 4u);
  const uint8_t banks[4] = {2, 0, 3, 1};
  for (size_t n = 0; n < frames.size(); ++n) {
    EXPECT_EQ(frames[n].bank, banks[n]) << "frame " << n;
    if (n > 0) EXPECT_EQ(frames[n].start - frames[n - 1].start, 8'333'333ns) << "frame " << n;
  }
  EXPECT_EQ(feed.truths().size(), 4u);
}

TEST_F(Imx590Frames, WithoutTheI2cSyncATriggerIsNoFrame) {
  ASSERT_TRUE(master.WriteValue(reg::kManualTrigger, 1, 1));
  board.RunFor(10ms);
  EXPECT_EQ(FrameStatus() & 0xC, 0u);
  EXPECT_TRUE(feed.truths().empty());
  EXPECT_TRUE(chip.tof_frames().empty());
}

}  // namespace
}  // namespace rig::camera::sensors
