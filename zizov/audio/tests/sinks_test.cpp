// The data callback and the RMS meter as the event node drives them.
#include "zizov/audio/io/Sinks.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "zizov/audio/tests/test_provider.h"

namespace audio {
namespace {

constexpr StreamDescription kFourChannels{
    .formatCode = kFormatPcmLinear, .sampleRate = 16000, .channelCount = 4, .mBytesPerChannel = 2};

// Takes a node through init, start, format, pre-warming and I/O in that order, and checks that it
// ends in state "runn". An ASSERT that fails here leaves only this helper; the calling test goes
// on.
void StartRunning(VelmoAOPAudioNode& node, TestProvider& provider) {
  ASSERT_EQ(node.init(&provider, FakeLoop()), kOk);
  ASSERT_EQ(node.start(), kOk);
  ASSERT_EQ(node.setProperty(audio_property::kUpstreamFormatProperty, &kFourChannels, 16), kOk);
  ASSERT_EQ(node.setProperty32(audio_property::kPreWarmed, 1), kOk);
  ASSERT_EQ(node.setProperty32(audio_property::kIORunning, 1), kOk);
  ASSERT_EQ(node.getState(), Code("runn"));
}

// The payload is copied because the node reuses its slots: the fifth packet lands where the first
// one was. The packet pointer serves only to compare addresses.
struct Received {
  const void* packet;
  uint32_t length;
  std::vector<std::byte> payload;
};

spu::Status Receive(void* refcon, const void* packet, uint32_t length, base::Micros, uint64_t) {
  const auto* bytes = static_cast<const std::byte*>(packet);
  // The payload starts 36 bytes into the packet, so length must be at least 36.
  static_cast<std::vector<Received>*>(refcon)->push_back(
      {packet, length, std::vector<std::byte>(bytes + 36, bytes + length)});
  return spu::kOk;
}

class DataCallbackTest : public testing::Test {
 protected:
  StaticPropertyTable<30> table;
  FixedNodeVector<VelmoAOPAudioNode, 1> upstream;
  std::vector<std::byte> ring = std::vector<std::byte>(4 * 3620);
  DataPacker packer{8, 2, 4, 2};
  // Built from table, upstream, ring and packer, so it has to be declared after them.
  VelmoAOPDataCallback node{Code("kesl"), table, upstream, ring.data(), 4 * 3620, 3620, &packer};
  TestProvider provider;
  std::vector<int16_t> frames = std::vector<int16_t>(320 * 4);

  DataCallbackTest() {
    // Each of the 1,280 samples holds its own index, so a wrong channel or frame shows: channel 2
    // of frame 10 is 42.
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>(i);
  }
};

TEST_F(DataCallbackTest, PacksTheTriggerChannelIntoARingOfFourSlots) {
  StartRunning(node, provider);
  std::vector<Received> received;
  const AudioClientCallback client{&Receive, &received};
  ASSERT_EQ(node.setProperty(callback_property::kClientCallback, &client, sizeof client), kOk);
  for (int i = 0; i < 5; ++i)
    ASSERT_EQ(node.writeOutputFrames(frames.data(), 320, base::Micros(i), 0, false), kOk);
  ASSERT_EQ(received.size(), 5u);
  // 36 bytes ahead of the payload, then 320 frames of one 16-bit channel.
  EXPECT_EQ(received[0].length, 36u + 640);
  EXPECT_EQ(received[4].packet, received[0].packet);  // The fifth comes round to slot 0.
  EXPECT_NE(received[1].packet, received[0].packet);
  for (uint32_t f = 0; f < 320; ++f) {
    int16_t sample;
    std::memcpy(&sample, received[0].payload.data() + 2 * f, 2);
    ASSERT_EQ(sample, frames[4 * f + 2]) << f;
  }
}

TEST_F(DataCallbackTest, WithoutAClientOnlyTheCycleIsCounted) {
  StartRunning(node, provider);
  ASSERT_EQ(node.writeOutputFrames(frames.data(), 320, {}, 0, false), kOk);
  uint32_t cycles = 0, out = 0;
  ASSERT_EQ(node.getProperty32(audio_property::kIOCycleCount, &cycles), kOk);
  ASSERT_EQ(node.getProperty32(audio_property::kBytesOut, &out), kOk);
  EXPECT_EQ(cycles, 1u);
  // With no client to hand a packet to, the write still succeeds but adds no output bytes.
  EXPECT_EQ(out, 0u);
  // No more slots than the ring holds.
  EXPECT_EQ(node.setProperty32(callback_property::kSlotCount, 5), kBadArgument);
  EXPECT_EQ(node.setProperty32(callback_property::kSlotCount, 0), kBadArgument);
  EXPECT_EQ(node.setProperty32(callback_property::kSlotCount, 2), kOk);
}

TEST(RmsMeter, MixesEachBlockByItsShareOfTheAveragingLength) {
  StaticPropertyTable<30> table;
  FixedNodeVector<VelmoAOPAudioNode, 1> upstream;
  VelmoAOPAudioRMSDevice meter(Code("rms "), table, upstream);
  TestProvider provider;
  StartRunning(meter, provider);
  // Channels 2 and 3 stay silent, which is why state[2] can be compared with exactly 0 below.
  std::vector<int16_t> block(320 * 4);
  for (size_t f = 0; f < 320; ++f) {
    block[4 * f] = 1000;
    block[4 * f + 1] = -2000;
  }
  ASSERT_EQ(meter.writeOutputFrames(block.data(), 320, {}, 0, false), kOk);
  float state[4];
  size_t size = sizeof state;
  ASSERT_EQ(meter.getProperty(rms_property::kState, state, &size), kOk);
  // 25 dB of gain on samples taken as fractions of 32768. The average starts from 0, so one block
  // leaves just its share of the mean square: for channel 0, 0.02 * 1000² * 2.945e-7, about
  // 0.00589, and four times that for channel 1.
  const double scale = std::pow(10.0, 25.0 / 20.0) / 32768;
  const double share = 320.0 / 16000;  // 2 % of the block's mean square.
  EXPECT_NEAR(state[0], share * 1000 * 1000 * scale * scale, 1e-6);
  EXPECT_NEAR(state[1], share * 2000 * 2000 * scale * scale, 1e-6);
  EXPECT_EQ(state[2], 0.0f);
  // The length divides: it may not be 0.
  EXPECT_EQ(meter.setProperty32(rms_property::kAveragingLength, 0), kBadArgument);
}

}  // namespace
}  // namespace audio
