// When the host's replay command on streaming channel 0 is answered, on board 174. A replay of
// stored frames runs from files that the host serves; one that runs its frames once is answered
// after its last frame, and one that loops back has no last frame, so it is answered at once.
// Deferred as the other is, a looping replay's command once held the controller, and every host
// command after it, for as long as the replay ran.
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

/// The host-metadata record of a replayed frame: the size the image delivers, all zero (a record
/// of no version and no sections, so no lines of raw data to read).
constexpr size_t kMetadataBytes = 17024;
constexpr uint32_t kFrames = 2;

class HostileCameraReplayAnswer : public rig::HostileCameraFixture {
 protected:
  /// The files "stored-0.meta", "stored-0.raw" … of a replay of `kFrames` frames named "stored".
  void StoreFrames() {
    for (uint32_t frame = 0; frame < kFrames; ++frame) {
      const std::string base = "stored-" + std::to_string(frame);
      camera.back_channel().files()[base + ".meta"].assign(kMetadataBytes, std::byte{0});
      camera.back_channel().files()[base + ".raw"].clear();
    }
  }

  /// The replay command for the stored frames; its answer, and how long it took in board time.
  std::pair<Status, rig::Duration> Replay(bool loopback) {
    sCIspCmdChReplay replay{};
    constexpr char kName[] = "stored";
    std::memcpy(replay.fileName, kName, sizeof kName);
    std::memcpy(replay.secondText, kName, sizeof kName);
    replay.fileArgument = kFrames;
    replay.loopback = loopback ? 1u : 0u;
    const rig::Time sent = board.now();
    const Status status = stream.client()
                              .Channel(CISP_CMD_CH_REPLAY, CameraClient::ChannelWord(kWide), replay)
                              .status;
    return {status, board.now() - sent};
  }

  /// Each frame replayed from a record of no version says so.
  static constexpr char kReplayedFrame[] = "Metadata version not matching, input(0)";
};

TEST_F(HostileCameraReplayAnswer, ALoopingReplayOnTheStreamingChannelIsAnsweredAtOnce) {
  StoreFrames();
  const auto [status, took] = Replay(/*loopback=*/true);
  EXPECT_EQ(status, Status::kDone);
  EXPECT_LT(took, 100ms);
  // The replay runs on after the answer, frame after frame.
  board.RunFor(50ms);
  EXPECT_NE(log().find(kReplayedFrame), std::string::npos);
  // The loop outlasts a stop; it ends at the first file the host no longer serves, and the main
  // job's channel then streams from its sensor.
  camera.back_channel().files().clear();
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

}  // namespace
