// Channel 0's answers that its core capture filter once held for ever, and with them the
// controller's task, on board 174 with channel 0 streaming: the stored-frame replay that capture
// property 0x53E asks for, whose answer waited for a replay that a stopped channel never runs, or
// for one queued behind a loop-back replay that never ends; and a start of the camera without its
// sensor, whose streaming start waited for a capture start that never ran. Each is answered, and
// the image goes on.
#include <cstddef>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using rig::CameraClient;

class HostileCameraHeldAnswer : public rig::HostileCameraFixture {
 protected:
  static constexpr uint32_t kBioCapReplay = 0x53E;
  /// The replay's metadata conversion logs this once a frame replayed from a record of no version.
  static constexpr char kFrameReplayed[] = "Metadata version not matching, input(0)";

  /// How many frames the log shows replayed from records of `version`.
  size_t FramesReplayed(uint32_t version) {
    const std::string line =
        "Metadata version not matching, input(" + std::to_string(version) + ")";
    size_t frames = 0;
    for (size_t at = log().find(line); at != std::string::npos; at = log().find(line, at + 1)) {
      ++frames;
    }
    return frames;
  }

  /// Writes the replay property on channel 0; the answer comes within the client's deadline.
  void WriteReplay() {
    sCIspCmdChProperty write{};
    write.property = kBioCapReplay;
    write.value = 1;
    (void)stream.client().Channel(CISP_CMD_CH_PROPERTY_WRITE, CameraClient::ChannelWord(kWide),
                                  write);
  }
};

TEST_F(HostileCameraHeldAnswer, AReplayPropertyWrittenOnTheStreamingChannelIsAnswered) {
  WriteReplay();
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

// The property asks for ten frames, each read from the files by their names as they stand: the
// raw "/BioCap" and the metadata name it leaves empty. The write is answered once the tenth frame
// is done.
TEST_F(HostileCameraHeldAnswer, AReplayPropertyReplaysTenFramesOfItsFileAndIsAnsweredAtTheLast) {
  camera.back_channel().files()[""] = ReplayRecord(40);
  camera.back_channel().files()["/BioCap"].clear();
  WriteReplay();
  EXPECT_EQ(camera.back_channel().files_refused(), 0u);
  EXPECT_EQ(FramesReplayed(40), 10u);
  ExpectAnswering();
  // The file stays the channel's replay source until a replay of no frames ends it.
  ASSERT_EQ(ReplayFiles("/BioCap", 0), Status::kDone);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
  EXPECT_EQ(FramesReplayed(40), 10u);
}

TEST_F(HostileCameraHeldAnswer, AReplayPropertyWrittenOnAStoppedChannelIsAnswered) {
  // Twice: the second write finds no answer of the first still held.
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  for (int write = 0; write < 2; ++write) {
    SCOPED_TRACE("write " + std::to_string(write));
    WriteReplay();
    ExpectAnswering();
  }
}

// A loop-back replay from host memory runs on the streaming channel: the property's replay waits
// behind it, and a loop has no last frame to answer it.
TEST_F(HostileCameraHeldAnswer, AReplayPropertyWrittenWhileALoopBackReplayRunsIsAnswered) {
  ASSERT_EQ(ReplayFromHostMemory(1, /*loopback=*/1), Status::kDone);
  board.RunFor(50ms);
  const size_t looping = log().size();
  WriteReplay();
  ExpectAnswering();
  // The loop goes on; the main job's stop ends it.
  board.RunFor(50ms);
  EXPECT_NE(log().find(kFrameReplayed, looping), std::string::npos);
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraHeldAnswer, ACameraStartedWithoutItsSensorIsAnswered) {
  // An install of a sensor id that no sensor of the table answers deletes the stopped camera's
  // sensor.
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  ASSERT_EQ(Wide(CISP_CMD_CH_SENSOR_INSTALL, 1), Status::kDone);
  (void)Wide(CISP_CMD_CH_START);
  ExpectAnswering();
  (void)Wide(CISP_CMD_CH_STOP);
  ExpectAnswering();
}

}  // namespace
