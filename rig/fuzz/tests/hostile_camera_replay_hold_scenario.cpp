// Replays from files on board 174's channel 0 that held the camera.
// - A replayed frame's statistics run from the replay input that its record names. Its record once
//   named the sensor interface, so no statistics pipe ran: the statistics stage queued every later
//   frame with its host metadata, and once the host's buffers were all queued the capture waited
//   for one for good.
// - A loop-back replay from files outlasts the channel's stop and begins again with the next
//   start, for as long as the host serves the files: the main job ends it with a replay of no
//   frames, as a host's driver ends what it started, before channel 0 streams its sensor again.
#include <chrono>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using rig::CameraClient;
using Kind = rig::FrameHost::Kind;

/// Configuration 0 (full resolution): its frames go to the statistics stage from the capture.
constexpr uint32_t kStatisticsFromCapture = 0;
/// Its raw frame: 4224 by 3024 samples of 16 bits.
constexpr uint32_t kFullRawBytes = 4224 * 2 * 3024;
constexpr size_t kFullRawBuffers = 4;
/// One of channel 0's host metadata buffers, as the stream lends them.
constexpr uint32_t kMetadataBytes = 17'024;
/// What the statistics stage's wait logs when a frame's statistics never come.
constexpr char kStatisticsTimeOut[] = "CaptureDataSend2Stat zirSemaWait timeout!";

class HostileCameraReplayHold : public rig::HostileCameraFixture {
 protected:
  /// Serves "looped-0.meta", "looped-0.raw" and the same of frame 1 (metadata records of no
  /// version, so no lines of raw data) and asks channel 0 for a loop-back replay of them.
  Status ReplayServedFilesLooping() {
    constexpr uint32_t kFrames = 2;
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
      const std::string base = "looped-" + std::to_string(frame);
      camera.back_channel().files()[base + ".meta"].assign(kMetadataBytes, std::byte{0});
      camera.back_channel().files()[base + ".raw"].clear();
    }
    return Replay("looped", kFrames, 1);
  }

  /// A replay of no frames, which ends the replay that runs. It names a file: a request without
  /// one replays host memory and needs its buffers.
  Status EndReplay() { return Replay("no-replay", 0, 0); }

 private:
  Status Replay(const char* name, uint32_t frames, uint32_t loopback) {
    sCIspCmdChReplay replay{};
    std::strncpy(replay.fileName, name, sizeof replay.fileName - 1);
    std::strncpy(replay.secondText, name, sizeof replay.secondText - 1);
    replay.fileArgument = frames;
    replay.loopback = loopback;
    return stream.client()
        .Channel(CISP_CMD_CH_REPLAY, CameraClient::ChannelWord(kWide), replay)
        .status;
  }
};

// The replay asked for on the stopped channel begins with its start, and each replayed frame's
// statistics run: the stream keeps its pace once the host's eight metadata buffers have gone round.
TEST_F(HostileCameraReplayHold, AReplayedFramesStatisticsRunFromTheReplayInput) {
  ASSERT_NO_FATAL_FAILURE(StopAndSelect(Stop::kChannel, kStatisticsFromCapture));
  stream.frames().Lend(kWide, Kind::kMetadata, kMetadataBytes);
  stream.frames().Lend(kWide, Kind::kRaw, kFullRawBytes, kFullRawBuffers);
  ASSERT_EQ(ReplayServedFilesLooping(), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(300ms);
  const size_t frames = stream.frames().frames(kWide).size();
  board.RunFor(300ms);
  EXPECT_GE(stream.frames().frames(kWide).size(), frames + 15);
  EXPECT_EQ(log().find(kStatisticsTimeOut), std::string::npos) << "a frame's statistics never ran";
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(EndReplay(), Status::kDone);
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// The traffic's replay is left running across a stop and start; the main job's second of the
// stream then holds the sensor's frames, not the replay's.
TEST_F(HostileCameraReplayHold, TheMainJobEndsALoopingReplayThatOutlastsTheStop) {
  constexpr char kReplayedFrame[] = "Metadata version not matching, input(0)";
  ASSERT_EQ(ReplayServedFilesLooping(), Status::kDone);
  board.RunFor(100ms);
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
  const size_t from = log().size();
  board.RunFor(200ms);
  EXPECT_NE(log().find(kReplayedFrame, from), std::string::npos) << "the start replays again";
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
