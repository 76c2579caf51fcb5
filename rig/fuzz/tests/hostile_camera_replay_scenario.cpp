// A replay of stored frames that the host asks for on channel 0 while it is stopped, on board 174
// with channel 0 streaming. The replay starts with the channel's next start, which puts the
// camera's devices on the dummy bus and waits the replay's long frame watchdog; the host here
// names no file that it can read, so the replay ends before its first frame. The channel is then
// stopped and started by the main job, and must stream as it did. A looped-back replay refuses
// every later request and outlasts a stop, so the start that begins it may be the main job's own.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using rig::CameraClient;

class HostileCameraReplay : public rig::HostileCameraFixture {
 protected:
  /// The stored-frame replay that capture property 0x53E prepares.
  void WriteReplayProperty() {
    sCIspCmdChProperty write{};
    write.property = 0x53E;
    write.value = 1;
    EXPECT_EQ(stream.client()
                  .Channel(CISP_CMD_CH_PROPERTY_WRITE, CameraClient::ChannelWord(kWide), write)
                  .status,
              Status::kDone);
  }

  /// A replay command of `frames` frames from a file that the host does not have.
  void SendReplayCommand(uint32_t frames = 1, bool loopback = false) {
    sCIspCmdChReplay replay{};
    constexpr char kName[] = "replay/absent";
    std::memcpy(replay.fileName, kName, sizeof kName);
    replay.fileArgument = frames;
    replay.loopback = loopback ? 1u : 0u;
    (void)stream.client().Channel(CISP_CMD_CH_REPLAY, CameraClient::ChannelWord(kWide), replay);
  }
};

TEST_F(HostileCameraReplay, AReplayThatEndsBeforeItsFirstFrameLeavesTheCameraToStream) {
  enum class Ask { kProperty, kCommand };
  for (const Ask ask : {Ask::kProperty, Ask::kCommand}) {
    SCOPED_TRACE(ask == Ask::kProperty ? "property 0x53E" : "replay command");
    ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
    if (ask == Ask::kProperty) {
      WriteReplayProperty();
    } else {
      SendReplayCommand();
    }
    (void)Wide(CISP_CMD_CH_START);
    board.RunFor(200ms);
    ExpectAnswering();
    // The main job stops channel 0, takes back every buffer lent and streams it again from the
    // sensor: 60 of the model's frames in a second.
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
}

TEST_F(HostileCameraReplay, ALoopedReplayLeftOnTheStoppedChannelEndsAtTheMainJobsStart) {
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  SendReplayCommand(3, true);
  // The stop of a stopped channel leaves a looped-back replay in place, and a second request is
  // discarded: nothing the host sends before the start ends it.
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  SendReplayCommand(3, true);
  ExpectAnswering();
  EXPECT_NE(log().find("Replay loopback in progress"), std::string::npos);
  const size_t refused = camera.back_channel().files_refused();
  // The main job's start begins the replay, whose first file the host refuses: the start streams
  // nothing, so the host starts the channel again, and it streams from its sensor.
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  EXPECT_GT(camera.back_channel().files_refused(), refused);
}

}  // namespace
