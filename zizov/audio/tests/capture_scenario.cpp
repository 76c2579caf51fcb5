// The input path as the host sees it: live blocks (report 238) that join into the microphone's
// signal, the RMS meter's running mean square, and the history that the mailbox sends when the
// host wakes.
#include <cmath>

#include "zizov/audio/tests/audio_host.h"
#include "zizov/audio/tests/test_signal.h"

namespace rig {
namespace {

namespace signal = audio::test_signal;
using spu::audio::AudioPacketHeader;
using spu::audio::LiveRecordHead;

constexpr uint32_t kLpai = Code("lpai");

struct Block {
  LiveRecordHead head;
  AudioPacketHeader packet;
  std::vector<std::byte> payload;
};

Block Parse(const AopHost::Report& report) {
  Block block;
  EXPECT_GE(report.payload.size(), sizeof block.head + sizeof block.packet);
  std::memcpy(&block.head, report.payload.data(), sizeof block.head);
  std::memcpy(&block.packet, report.payload.data() + sizeof block.head, sizeof block.packet);
  block.payload.assign(report.payload.begin() + sizeof block.head + sizeof block.packet,
                       report.payload.end());
  return block;
}

int16_t SampleAt(const std::vector<std::byte>& bytes, size_t index) {
  int16_t sample;
  std::memcpy(&sample, bytes.data() + 2 * index, sizeof sample);
  return sample;
}

TEST_F(AudioScenario, LiveBlocksJoinIntoTheInput) {
  ASSERT_EQ(audio.PowerRequest(kLpai, Code("runn")), 0u);
  board.RunFor(1s);
  std::vector<std::byte> joined;
  uint32_t sequence = 1;
  for (const AopHost::Report& report : hub().TakeReports("aop-audio")) {
    if (report.type != spu::audio::kReportAudio) continue;
    const Block block = Parse(report);
    EXPECT_EQ(block.packet.source.get(), Code("in0 "));
    EXPECT_EQ(block.packet.type.get(), spu::audio::kPacketAudio);
    EXPECT_EQ(block.packet.sequence.get(), sequence++);
    EXPECT_EQ(block.packet.length.get(), block.payload.size() + 36);
    EXPECT_EQ(block.head.length.get(), block.packet.length.get() + 20);
    // The input's running count at the end of the block.
    EXPECT_EQ(block.head.position.get(), joined.size() + block.payload.size());
    uint32_t checksum = 0;
    for (size_t i = 0; i + 4 <= block.payload.size(); i += 4) checksum ^= U32(block.payload, i);
    EXPECT_EQ(block.packet.checksum.get(), checksum);
    joined.insert(joined.end(), block.payload.begin(), block.payload.end());
  }
  // A second of 16 kHz, less what the last tick has not yet moved.
  ASSERT_GE(joined.size(), (signal::kRate - 320) * signal::kFrameBytes);
  ASSERT_EQ(joined.size() % signal::kFrameBytes, 0u);
  for (size_t frame = 0; frame < joined.size() / signal::kFrameBytes; ++frame) {
    for (uint32_t c = 0; c < signal::kChannels; ++c)
      ASSERT_EQ(SampleAt(joined, frame * signal::kChannels + c), signal::Sample(frame, c))
          << frame << " " << c;
  }
  EXPECT_GE(audio.GetNode32(Code("in0 "), 108), 50u);
  EXPECT_GE(audio.GetNode32(Code("in0 "), 109), joined.size());
}

TEST_F(AudioScenario, TheMeterFollowsTheMeanSquareOfEachChannel) {
  ASSERT_EQ(audio.PowerRequest(kLpai, Code("runn")), 0u);
  board.RunFor(5s);
  const AopHost::Reply state = audio.GetNode(Code("rms "), 206);
  ASSERT_EQ(state.payload.size(), 16u);
  float mean_square;
  std::memcpy(&mean_square, state.payload.data(), sizeof mean_square);
  // The sine's mean square, A² / 2, scaled by the meter's 25 dB over full scale.
  const double scale = std::pow(10.0, 25.0 / 20.0) / 32768.0;
  const double expected = signal::kAmplitude * signal::kAmplitude / 2 * scale * scale;
  EXPECT_NEAR(expected, 0.1473, 0.0005);
  EXPECT_NEAR(mean_square, expected, 0.02 * expected);
}

TEST_F(AudioScenario, TheHostsWakeBringsTheLastTwoSecondsOfChannelOne) {
  ASSERT_EQ(audio.PowerRequest(kLpai, Code("runn")), 0u);
  board.RunFor(3s);
  hub().TakeReports("aop-audio");
  const uint64_t frames = audio.GetNode32(Code("in0 "), 109) / signal::kFrameBytes;
  // The host sleeps for 3 s while the input runs on, then wakes.
  hub().HostOff("aop-audio");
  board.RunFor(3s);
  hub().HostOn("aop-audio");
  std::optional<AopHost::Report> history;
  // The history goes to the batch ring, the endpoint's region for the host to read later.
  for (const AopHost::Report& report : hub().TakeBatch("aop-audio")) {
    if (report.type == spu::audio::kReportAudio) history = report;
  }
  ASSERT_TRUE(history.has_value());
  spu::audio::HistoryHead head;
  std::memcpy(&head, history->payload.data(), sizeof head);
  ASSERT_EQ(history->payload.size(), 20u + 65536);
  EXPECT_EQ(head.length.get(), 20u + 65536);
  // The newest block ends at the position given. The history ends with that block: the last
  // 32,768 samples of channel 1, oldest first.
  const std::vector<std::byte> bytes(history->payload.begin() + 20, history->payload.end());
  const uint64_t newest = head.position.get() / signal::kFrameBytes;
  EXPECT_GE(newest, frames + 3 * signal::kRate);
  const uint64_t last = newest;
  for (uint64_t i = 0; i < 32768; ++i)
    ASSERT_EQ(SampleAt(bytes, i), signal::Sample(last - 32768 + i, 0)) << i;
}

TEST_F(AudioScenario, LeavingRunningClearsTheHistory) {
  ASSERT_EQ(audio.PowerRequest(kLpai, Code("runn")), 0u);
  board.RunFor(200ms);
  ASSERT_EQ(audio.PowerRequest(kLpai, Code("pwrd")), 0u);
  hub().TakeReports("aop-audio");
  hub().HostOff("aop-audio");
  hub().HostOn("aop-audio");
  const std::vector<AopHost::Report> batch = hub().TakeBatch("aop-audio");
  ASSERT_EQ(batch.size(), 1u);
  EXPECT_EQ(batch[0].type, spu::audio::kReportAudio);
  EXPECT_EQ(batch[0].payload.size(), 20u);
}

}  // namespace
}  // namespace rig
