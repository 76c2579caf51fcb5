// A frame that channel 0's AFE stage prepared and whose sensor-interface arm was then missed, on
// board 174 with channel 0 streaming in configuration 0 (full resolution, unbinned, so that the
// stage gives its frames AFE output). A replay asked for while the channel streams runs the
// capture's frame-end preparation at once; without a host metadata buffer it waits for one.
// Lent one, it finds no file, ends the replay and arms the next frame, whose record the AFE stage
// prepares; the frame end that came meanwhile then finds the arm unconsumed, routes the frame
// elsewhere, and no interrupt of the AFE unit ever finishes the prepared frame. The stage once kept
// it: it ran a frame behind, was left stopping at the channel's stop and dropped every frame after
// the next start, and the system stop's tear-down waited for ever for the frame's metadata buffer.
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/wire/channel_config_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using rig::CameraClient;
using Kind = rig::FrameHost::Kind;

class HostileCameraAfe : public rig::HostileCameraFixture {
 protected:
  /// One of channel 0's host metadata buffers, as the stream lends them.
  static constexpr uint32_t kMetadataBytes = 17'024;
  /// Into the frame after the start's first frames: past the frame start, so that the arm of
  /// the frame end before has been consumed when the replay's preparation runs.
  static constexpr auto kIntoTheFrame = 208ms;
  /// How long the replay's preparation waits for a host metadata buffer: six frames end meanwhile.
  static constexpr auto kWithoutMetadata = 100ms;

  /// Channel 0 streams in configuration 0 with none of its buffers lent; a replay of a file the
  /// host does not have is asked for, and a host metadata buffer lent once it waits. Fails unless
  /// the frame it armed then missed its arm.
  void MissAnArmOfAPreparedFrame() {
    ASSERT_NO_FATAL_FAILURE(StopAndSelect(Stop::kChannel, 0));
    ASSERT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
    board.RunFor(kIntoTheFrame);
    const size_t from = log().size();
    sCIspCmdChReplay replay{};
    replay.head.channel = CameraClient::ChannelWord(kWide);
    std::strcpy(replay.fileName, "replay/frame0.raw");
    replay.fileArgument = 1;
    const std::vector<std::byte> record = stream.client().Encode(CISP_CMD_CH_REPLAY, replay);
    bool answered = false;
    camera.host().Submit("IO", record, static_cast<uint32_t>(record.size()),
                         [&](const auto&) { answered = true; });
    board.RunFor(kWithoutMetadata);
    ASSERT_FALSE(answered) << "the replay did not wait for a host metadata buffer";
    stream.frames().Lend(kWide, Kind::kMetadata, kMetadataBytes, 1);
    board.RunUntil([&] { return answered; }, 1s, "the replay's answer");
    board.RunFor(50ms);
    const size_t read = log().find("BackWide: Read ", from);
    ASSERT_NE(read, std::string::npos) << log().substr(from);
    ASSERT_NE(log().find("sensor already armed previously, missed arm possible!!", read),
              std::string::npos)
        << log().substr(from);
  }

  /// The system stops within the controller's time and starts again, and the main job is done.
  void StopTheSystem() {
    const rig::Time asked = board.now();
    ASSERT_EQ(stream.client().Call(CISP_CMD_STOP, StartStopCommand{}).status, Status::kDone);
    EXPECT_LT(board.now() - asked, 2s);
    ASSERT_EQ(stream.client().Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
    ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  }
};

TEST_F(HostileCameraAfe, AFrameWhoseArmWasMissedIsGivenBackAtTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(MissAnArmOfAPreparedFrame());
  const size_t from = log().size();
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_START), Status::kDone);
  board.RunFor(200ms);
  EXPECT_EQ(log().find("input dropped, state = ", from), std::string::npos) << log().substr(from);
  ASSERT_NO_FATAL_FAILURE(StopTheSystem());
}

TEST_F(HostileCameraAfe, AFrameWhoseArmWasMissedIsGivenBackAtTheSystemStop) {
  ASSERT_NO_FATAL_FAILURE(MissAnArmOfAPreparedFrame());
  ASSERT_NO_FATAL_FAILURE(StopTheSystem());
}

}  // namespace
