// A loop-back replay of stored frames on streaming channel 0, on board 174, across the channel's
// stop. A replay from files outlasts the stop and begins again with the next start, for as long
// as the host serves the files; the main job ends it with a replay of no frames before its channel
// streams again, and then sees its sensor's frames.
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

/// The host-metadata record of a replayed frame: the size the image delivers, all zero (no
/// version, no sections, so no lines of raw data to read).
constexpr size_t kMetadataBytes = 17024;
constexpr uint32_t kFrames = 2;

class HostileCameraReplayRestart : public rig::HostileCameraFixture {
 protected:
  /// Stores "looped-0.meta", "looped-0.raw" … and asks for a loop-back replay of them on channel 0.
  Status ReplayLooped() {
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
      const std::string base = "looped-" + std::to_string(frame);
      camera.back_channel().files()[base + ".meta"].assign(kMetadataBytes, std::byte{0});
      camera.back_channel().files()[base + ".raw"].clear();
    }
    sCIspCmdChReplay replay{};
    constexpr char kName[] = "looped";
    std::memcpy(replay.fileName, kName, sizeof kName);
    std::memcpy(replay.secondText, kName, sizeof kName);
    replay.fileArgument = kFrames;
    replay.loopback = 1;
    return stream.client()
        .Channel(CISP_CMD_CH_REPLAY, CameraClient::ChannelWord(kWide), replay)
        .status;
  }

  /// How many frames the capture has replayed: each from a record of no version says so.
  size_t Replayed() {
    size_t count = 0;
    for (size_t at = log().find(kReplayedFrame); at != std::string::npos;
         at = log().find(kReplayedFrame, at + 1))
      ++count;
    return count;
  }

  static constexpr char kReplayedFrame[] = "Metadata version not matching, input(0)";
};

TEST_F(HostileCameraReplayRestart, TheMainJobEndsAReplayThatOutlastsTheStop) {
  ASSERT_EQ(ReplayLooped(), Status::kDone);
  board.RunFor(100ms);
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
  const size_t stopped = Replayed();
  board.RunFor(200ms);
  EXPECT_GT(Replayed(), stopped) << "the start replays the files again";
  // The files are still served: only the main job's replay of no frames ends the loop.
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
