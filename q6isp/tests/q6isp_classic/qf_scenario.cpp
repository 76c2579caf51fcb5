// The classic capture filter's frame path on the front colour camera (IMX354, mode 4): frames
// reach the frame history and the host with their host metadata, the directory follows the
// section switches, and a stalled sensor trips the frame-done watchdog once. The judges are the
// sensor model's own records and the mode's closed forms.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/tests/q6isp_classic/qf_stream.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_capture.h"

namespace classic_test {
namespace {

using namespace std::chrono_literals;
using q6isp::wire::sCIspMetaDataShared;

constexpr uint32_t kFrameStartCount = offsetof(sCIspMetaDataShared, frameStartCount);
constexpr uint32_t kSectionCount = offsetof(sCIspMetaDataShared, sectionCount);
/// Section 0's first offset, behind the 268-byte header.
constexpr uint32_t kSection0 = sizeof(sCIspMetaDataShared);
/// 268 + sections 0-10, 29 and, with the front camera's power supply, 33; rounded to 64.
constexpr uint32_t kDirectorySize = 17'024;
constexpr uint32_t kDirectoryWithSyncHistory = 20'864;
constexpr uint32_t kSyncHistoryOffset = 17'004;

class FramePath : public StreamScenario {};

TEST_F(FramePath, FramesReachTheFrameHistoryAndTheHostAtTheModesRate) {
  StartFront();
  ASSERT_TRUE(FrontIsClassic()) << "the front group is not the classic capture line";
  board.RunFor(1s);
  const uint64_t messages = FrameMessages(kChannel);
  ASSERT_GT(messages, 10u) << log();
  for (uint64_t n = 0; n < 10; ++n) {
    EXPECT_EQ(FrameMessage(kChannel, n, FrameMessageField::kFrameNumber), n);
    EXPECT_EQ(FrameMessage(kChannel, n, FrameMessageField::kWidth), front_mode4::kWidth);
    EXPECT_EQ(FrameMessage(kChannel, n, FrameMessageField::kHeight), front_mode4::kHeight);
    EXPECT_EQ(FrameMessage(kChannel, n, FrameMessageField::kSlots), 10u);
  }
  const std::vector<uint32_t> host = HostMetaDataDelivered();
  ASSERT_GE(host.size(), 10u);
  for (size_t n = 0; n < 10; ++n) {
    const uint32_t at = host[n];
    EXPECT_EQ(HostRead<uint16_t>(at), 0x0A03);
    EXPECT_EQ(HostRead<uint16_t>(at + 2), 11);
    EXPECT_EQ(HostRead<uint32_t>(at + kSectionCount), 62u);
    EXPECT_EQ(HostRead<uint32_t>(at + kFrameStartCount),
              HostRead<uint32_t>(host[0] + kFrameStartCount) + n);
    EXPECT_EQ(HostRead<uint32_t>(at + kSection0 + 0x000), 0x354u);
    EXPECT_EQ(HostRead<uint32_t>(at + kSection0 + 0x014), 15'443u);  // 13.19935 µs × 1170 lines.
    EXPECT_EQ(HostRead<uint8_t>(at + kSection0 + 0x02E), front_mode4::kConfiguration);
    EXPECT_EQ(HostRead<uint32_t>(at + kSection0 + 0x030), front_mode4::kMaximumRate);
    EXPECT_EQ(HostRead<uint32_t>(at + kSection0 + 0x170), front_mode4::kConfiguration);
    EXPECT_EQ(HostRead<uint32_t>(at + kSection0 + 0x188), 6'000'000u);
    EXPECT_EQ(HostRead<uint16_t>(at + kSection0 + 0x190), 5);
    EXPECT_EQ(HostRead<uint32_t>(at + kSection0 + 0x1B0), 0x0924'0F10u);
  }
  // Time stamps step by the sensor's frame period: 5,834,624 pixel clocks, 100,103.8 ticks.
  const uint64_t first = HostRead<uint64_t>(host[1] + 4);
  const uint64_t last = HostRead<uint64_t>(host[9] + 4);
  const double step = static_cast<double>(last - first) / 8;
  EXPECT_NEAR(step, 6e6 * front_mode4::kFrameClocks / front_mode4::kPixelClockHz, 2.0);
  // Every raw buffer holds the sensor's frame.
  const std::vector<uint32_t> raw = RawDelivered();
  ASSERT_GE(raw.size(), 3u);
  const auto& frames = front_sensor.frames();
  for (size_t n = 0; n < 3; ++n) {
    EXPECT_TRUE(RawMatchesFrame(raw[n], kRawStride, frames.at(n))) << n;
  }
  EXPECT_EQ(log().find("zirSemaWait timeout!"), std::string::npos) << log();
  // The rising sync's LPDP error check looks at the channel's own lanes, of which it has none.
  EXPECT_EQ(log().find("Could not find channel"), std::string::npos);
}

// Ten seconds are 599 or 600 frame periods of the mode. The first frame starts before the first
// go and the last may still be in the sensor interface: every other frame reaches the frame
// history, none is dropped.
// The frame section passes on the module words that the sensor's driver read from the module's
// memory at discovery: byte 14 of the module information (the lens id, OTP byte 10 >> 5 in layout
// 0xF0) and byte 6 (the integrator id, OTP byte 3 >> 3).
TEST_F(FramePath, TheFrameSectionCarriesTheModulesWords) {
  constexpr uint8_t kIntegratorByte = 0x5B, kLensByte = 0xA0;
  rig::camera::calibration::Imx314Otp otp;
  otp.bytes = {{3, kIntegratorByte}, {4, 0x45}, {5, 0x12}, {10, kLensByte}};
  front_sensor.SetOtp(rig::camera::calibration::EncodeImx314Otp(otp));
  StartFront();
  ASSERT_TRUE(FrontIsClassic()) << "the front group is not the classic capture line";
  board.RunFor(200ms);
  const std::vector<uint32_t> host = HostMetaDataDelivered();
  ASSERT_FALSE(host.empty()) << log();
  for (const uint32_t at : host) {
    EXPECT_EQ(HostRead<uint16_t>(at + kSection0 + 0x03C), kLensByte >> 5);
    EXPECT_EQ(HostRead<uint16_t>(at + kSection0 + 0x03E), kIntegratorByte >> 3);
  }
}

TEST_F(FramePath, TenSecondsGiveTheModesFramesAndNoneDropped) {
  StartFront();
  ASSERT_TRUE(FrontIsClassic()) << "the front group is not the classic capture line";
  board.RunFor(10s);
  const uint64_t started = front_sensor.frames().size();
  EXPECT_GE(started, 599u);
  EXPECT_LE(started, 600u);
  EXPECT_EQ(front_sif().unarmed_frames(), 1u) << "only the frame before the first go";
  const uint64_t messages = FrameMessages(kChannel);
  const uint64_t armed = front_sif().armed_frames();
  EXPECT_GE(messages + 1, armed) << "at most the last armed frame still in flight";
  EXPECT_LE(messages, armed);
  EXPECT_EQ(log().find("dropping frame"), std::string::npos);
}

// Boot argument 1 switches the statistics section (11) on at the statistics' largest size,
// 11,643,480 bytes, between sections 10 and 12: the directory grows by exactly that.
TEST_F(FramePath, BootArgumentOneAddsTheStatisticsSection) {
  constexpr uint32_t kStatisticsMaximum = 11'643'480;
  constexpr uint32_t kUnrounded = 17'004;  // 268 + sections 0-10, 29 and 33.
  SetBootArgument(1, 1);
  Boot();
  using q6isp::wire::StartStopCommand;
  ASSERT_EQ(client.Call<StartStopCommand>(q6isp::wire::CISP_CMD_START, StartStopCommand{}).status,
            q6isp::wire::Status::kDone);
  ASSERT_TRUE(FrontIsClassic()) << "the front group is not the classic capture line";
  EXPECT_EQ(HostMetaDataSize(), (kUnrounded + kStatisticsMaximum + 63) / 64 * 64);
}

TEST_F(FramePath, TheDirectoryFollowsTheSyncHistorySection) {
  SetUpFront();
  ASSERT_TRUE(FrontIsClassic()) << "the front group is not the classic capture line";
  EXPECT_EQ(host_meta_size_, kDirectorySize);
  q6isp::wire::sCIspCmdChMetaDataEnable on{};
  on.field = 43;
  on.on = 1;
  const auto enabled = Command(q6isp::wire::CISP_CMD_CH_META_DATA_ENABLE, Word(), on);
  ASSERT_EQ(enabled.status, q6isp::wire::Status::kDone);
  EXPECT_EQ(enabled.At<uint32_t>(16), kDirectoryWithSyncHistory);
  EXPECT_EQ(HostMetaDataSize(), kDirectoryWithSyncHistory);
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_START, Word()).status, q6isp::wire::Status::kDone);
  board.RunFor(200ms);
  const std::vector<uint32_t> host = HostMetaDataDelivered();
  ASSERT_FALSE(host.empty()) << log();
  const uint32_t at = host.back();
  EXPECT_EQ(HostRead<uint32_t>(at + q6isp::wire::SectionOffsetWord(43)), kSyncHistoryOffset);
  EXPECT_EQ(HostRead<uint16_t>(at + kSyncHistoryOffset), 0);
  EXPECT_EQ(HostRead<uint32_t>(at + kSyncHistoryOffset + 4),
            0u);  // No history in the front wrapper.
  // The sections before 43 keep their places.
  EXPECT_EQ(HostRead<uint32_t>(at + q6isp::wire::SectionOffsetWord(0)), kSection0);
}

// The records count the frame starts at arming: model frame n carries n - 1, so the frames after
// the stall continue the messages' numbering without a gap.
TEST_F(FramePath, AStalledSensorTripsTheWatchdogOnce) {
  front_sensor.StopAfter(8);
  StartFront();
  ASSERT_TRUE(FrontIsClassic()) << "the front group is not the classic capture line";
  board.RunUntil([&] { return front_sensor.held(); }, 2s, "the sensor's eighth frame");
  board.RunFor(200ms);
  const std::string text = log();
  const std::string line = "FrontRGB: Frame done timeout! rvsync signaled 7, proccessed ";
  const size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(line, at + 1), std::string::npos) << "one line";
  const uint64_t before = FrameMessages(kChannel);
  front_sensor.Resume();
  board.RunFor(200ms);
  EXPECT_GT(FrameMessages(kChannel), before);
  EXPECT_EQ(FrameMessage(kChannel, before, FrameMessageField::kFrameNumber), before);
  EXPECT_EQ(before, 7u) << "model frames 1 to 7 before the stall";
  EXPECT_EQ(log().find(line, at + 1), std::string::npos);
}

// Pin 7's motion records reach the host as samples of section 21: a 16-bit count at byte 2 and
// 100-byte samples from byte 8, each the record in fixed point (attitude x 2^30, the rest x 2^16,
// truncated). The record: attitude w 0.5, x -0.25, gravity {1.0, -2.5}, rotation z 0.125, bias
// 0.75, acceleration valid, time codes 6,000 apart.
TEST_F(FramePath, MotionRecordsBecomeTheHostsMotionSamples) {
  constexpr uint16_t kMotionSection = q6isp::wire::kSectionMotionSamples;
  constexpr uint64_t kFirstCode = 600'000, kRecords = 3;
  SetUpFront({kMotionSection});
  ASSERT_TRUE(FrontIsClassic()) << "the front group is not the classic capture line";
  ASSERT_EQ(Command(q6isp::wire::CISP_CMD_CH_START, Word()).status, q6isp::wire::Status::kDone);
  board.RunFor(40ms);
  ASSERT_EQ(Step("qlmotion", kChannel, kFirstCode, kRecords), kRecords);
  board.RunFor(250ms);
  std::vector<uint32_t> host = HostMetaDataDelivered();
  ASSERT_GE(host.size(), kKeptHostMetaData) << log();
  host.resize(kKeptHostMetaData);  // The buffers the host kept.

  uint64_t samples = 0, nextCode = kFirstCode, nextMode = 1;
  for (const uint32_t at : host) {
    const uint32_t section = HostRead<uint32_t>(at + q6isp::wire::SectionOffsetWord(21));
    ASSERT_NE(section, 0U);
    EXPECT_EQ(HostRead<uint16_t>(at + section), 1U) << "version";
    const uint16_t count = HostRead<uint16_t>(at + section + 2);
    for (uint32_t k = 0; k < count; ++k) {
      const uint32_t sample = at + section + 8 + 100 * k;
      EXPECT_EQ(HostRead<uint64_t>(sample), nextCode);
      EXPECT_EQ(HostRead<uint64_t>(sample + 8), nextCode / 6 + 1'000);
      EXPECT_EQ(HostRead<uint16_t>(sample + 16), 2U) << "decoded";
      EXPECT_EQ(HostRead<uint16_t>(sample + 20), 0x5A5AU);
      EXPECT_EQ(HostRead<uint16_t>(sample + 22), nextMode);
      EXPECT_EQ(HostRead<int32_t>(sample + 24), 536'870'912) << "0.5 x 2^30";
      EXPECT_EQ(HostRead<int32_t>(sample + 28), -268'435'456) << "-0.25 x 2^30";
      EXPECT_EQ(HostRead<int32_t>(sample + 40), 65'536) << "1.0 x 2^16";
      EXPECT_EQ(HostRead<int32_t>(sample + 44), -163'840) << "-2.5 x 2^16";
      EXPECT_EQ(HostRead<uint32_t>(sample + 80), 1U) << "acceleration valid";
      EXPECT_EQ(HostRead<int32_t>(sample + 84), 49'152) << "0.75 x 2^16";
      EXPECT_EQ(HostRead<int32_t>(sample + 96), 8'192) << "0.125 x 2^16";
      nextCode += 6'000;
      ++nextMode;
    }
    samples += count;
  }
  EXPECT_EQ(samples, kRecords) << "each record once, in the order posted";
}

}  // namespace
}  // namespace classic_test
