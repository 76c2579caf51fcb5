// What the hostile host found in the camera image, each as the sound behaviour a plain host sees
// on board 174 with channel 0 streaming: a channel stopped and started again streams the model's
// frames (its capture line no longer arms a frame through the thumbnail channel of the last
// start); a buffer that no pool takes is refused with a line, as are one lent to a pool that has no
// planes yet (which would have gone back naming no buffer) and one lent past its pool's room
// (which once stopped the pool manager), and the image goes on; a second system start leaves the
// running stream alone (it once restarted its capture hardware under it); a stop after the sensor
// went dark under its stream completes without the frame end it waited for; the DMA dump after a
// system stop reads no freed statistics stage; a channel without a configuration of its sensor is
// not started; a replay that cannot run its frames is answered while streaming and gives back the
// host metadata it held.
#include <cstdio>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/stream_commands.h"
#include "rig/fuzz/camera_stream.h"
#include "rig/testing/scenario.h"
#include "vrn/wire/buffer_message.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::BufferLender;
using rig::CameraClient;
using rig::CameraStream;
using Kind = rig::FrameHost::Kind;

constexpr uint32_t kWide = CameraStream::kWideChannel;

class HostileCamera : public rig::Scenario {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(stream.Boot()); }

  BufferLender& lender() { return stream.frames().lender(); }

  /// A buffer of the host's own naming, off the frame host's tags, with one plane at `address`.
  BufferLender::Buffer Foreign(uint32_t pool, uint32_t address) {
    return {.pool = pool, .tag = next_tag_++, .planes = {address}};
  }

  const std::string& log() { return camera.host().log().text(); }

  /// The image refused buffer `tag` with a line that ends in `why`, and kept nothing of it.
  void ExpectRefused(uint64_t tag, const char* why) {
    board.RunFor(5ms);
    char line[96];
    std::snprintf(line, sizeof line, "buffer %#llx %s", static_cast<unsigned long long>(tag), why);
    EXPECT_NE(log().find(line), std::string::npos) << line;
  }

  /// The image answers its configuration: 6 channels.
  void ExpectAnswering() {
    const auto config = stream.client().Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{});
    EXPECT_EQ(config.status, Status::kDone);
    EXPECT_EQ(config.record.channel_count.get(), 6u);
  }

  rig::CameraBoard camera{board};
  CameraStream stream{camera};
  uint64_t next_tag_ = CameraStream::kFirstForeignTag;
};

TEST_F(HostileCamera, AChannelStoppedAndStartedAgainStreamsTheModelEachTime) {
  // Each check stops every channel, takes every buffer back, starts channel 0 again and judges
  // a second of its frames against the sensor model.
  for (int restart = 0; restart < 3; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
}

TEST_F(HostileCamera, BuffersThatNoPoolTakesAreRefusedAndTheImageGoesOn) {
  const uint32_t block = camera.memory().Allocate(64 * 1024);
  const uint32_t raw_pool = rig::FrameHost::HostPool(kWide, Kind::kRaw);
  // No output is configured, so the preview pools have no planes: a buffer taken there would go
  // back as an empty descriptor, which names no buffer.
  const uint32_t wide_preview = rig::FrameHost::HostPool(kWide, Kind::kPreview);
  const uint32_t front_preview =
      rig::FrameHost::HostPool(CameraStream::kFrontChannel, Kind::kPreview);
  char wide_line[48], front_line[48];
  std::snprintf(wide_line, sizeof wide_line, "refused: pool %u has no planes", wide_preview);
  std::snprintf(front_line, sizeof front_line, "refused: pool %u has no planes", front_preview);
  const struct {
    BufferLender::Buffer buffer;
    const char* line;
  } cases[] = {
      {Foreign(12'345, block), "refused: no pool 12345"},
      {Foreign(0x0FFF'FFFF, block), "refused: no pool 268435455"},
      {Foreign(raw_pool, 0x0000'1000), "refused: not in host memory"},
      {Foreign(wide_preview, block), wide_line},
      {Foreign(front_preview, block), front_line},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    lender().Lend(std::span(&c.buffer, 1));
    ExpectRefused(c.buffer.tag, c.line);
  }
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, BuffersLentPastAPoolsRoomAreRefusedAndTheImageGoesOn) {
  // Channel 0's metadata pool holds as many as it was lent: sixteen more find no room, and the
  // pool manager, which once waited for room, still serves the stop and the start after.
  const uint32_t block = camera.memory().Allocate(16 * 32 * 1024);
  const uint32_t pool = rig::FrameHost::HostPool(kWide, Kind::kMetadata);
  std::vector<BufferLender::Buffer> extra;
  for (uint32_t n = 0; n < 16; ++n) extra.push_back(Foreign(pool, block + n * 32 * 1024));
  lender().Lend(extra);
  board.RunFor(20ms);
  char line[48];
  std::snprintf(line, sizeof line, "refused: pool %u is full", pool);
  EXPECT_NE(log().find(line), std::string::npos) << line;
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// A system start while channel 0 streams sets up only what the first left alone: the stream goes
// on, stops in time and gives back every buffer, and the wrapper is left with no start unawaited.
TEST_F(HostileCamera, ASecondSystemStartWhileStreamingLeavesTheStreamAlone) {
  const auto answer = stream.client().Call(CISP_CMD_START, StartStopCommand{});
  EXPECT_NE(answer.length, 0u);
  ExpectAnswering();
  // At 60 frames a second, a fifth of a second brings 12 frames.
  board.RunFor(100ms);
  const size_t before = stream.frames().frames(kWide).size();
  board.RunFor(200ms);
  EXPECT_GE(stream.frames().frames(kWide).size(), before + 11);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// The wide camera's sensor powered off under its stream: its frames end, and a stop then comes
// in time, without waiting for a frame end that never comes, and gives every buffer back.
TEST_F(HostileCamera, AStopAfterTheSensorWentDarkCompletesAndGivesEveryBufferBack) {
  const auto answer =
      stream.client().Channel(CISP_CMD_CH_SENSOR_POWER_OFF, CameraClient::ChannelWord(kWide));
  EXPECT_NE(answer.length, 0u);
  board.RunFor(300ms);
  const auto stop = stream.client().Channel(CISP_CMD_CH_STOP, CameraClient::ChannelWord(kWide));
  EXPECT_EQ(stop.status, Status::kDone);
  EXPECT_EQ(log().find("]: Stop timed out!"), std::string::npos);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// Once a system stop tore the channels down, the DMA dump reads no statistics stage that went
// with them (it once read the freed ones through the copies taken at set-up).
TEST_F(HostileCamera, TheDmaDumpAfterASystemStopReadsNoFreedStage) {
  EXPECT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
  EXPECT_EQ(stream.client().Call(CISP_CMD_DMAINFO_SHOW, CommandHeader{}).status, Status::kDone);
  EXPECT_NE(log().find("Sys DMA info:"), std::string::npos);
  ExpectAnswering();
}

// The front camera, never given a configuration, is not started, and one that its sensor does
// not have is not taken: no start streams the sensor with its registers unset.
TEST_F(HostileCamera, AChannelWithoutAConfigurationOfItsSensorIsNotStarted) {
  const uint32_t front = CameraClient::ChannelWord(CameraStream::kFrontChannel);
  EXPECT_EQ(stream.client().Channel(CISP_CMD_CH_START, front).status, Status::kFailed);
  EXPECT_NE(log().find("CH = 2: no configuration selected, not started"), std::string::npos);
  sCIspCmdChValue32 value{};
  value.value = 99;
  (void)stream.client().Channel(CISP_CMD_CH_CAMERA_CONFIG_SELECT, front, value);
  EXPECT_NE(log().find("CH = 2: configuration 99 is not the sensor's"), std::string::npos);
  EXPECT_EQ(stream.client().Channel(CISP_CMD_CH_START, front).status, Status::kFailed);
  board.RunFor(100ms);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCamera, AReplayThatRunsNoFrameIsAnsweredWhileStreaming) {
  // A replay of no frames, and one of a file the host does not have.
  for (const uint32_t frames : {0u, 1u}) {
    SCOPED_TRACE("frames " + std::to_string(frames));
    sCIspCmdChReplay replay{};
    std::strcpy(replay.fileName, "replay/none");
    replay.fileArgument = frames;
    replay.inputOption = 1u;
    const rig::Time sent = board.now();
    const auto answer =
        stream.client().Channel(CISP_CMD_CH_REPLAY, CameraClient::ChannelWord(kWide), replay);
    EXPECT_LE(board.now() - sent, 100ms);
    EXPECT_NE(answer.length, 0u);
  }
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
