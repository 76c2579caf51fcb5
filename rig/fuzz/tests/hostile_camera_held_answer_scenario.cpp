// Channel 0's answers that its core capture filter once held for ever, and with them the
// controller's task, on board 174 with channel 0 streaming: the stored-frame replay that capture
// property 0x53E asks for, whose answer waited for a replay that a stopped channel never runs;
// and a start of the camera without its sensor, whose streaming start waited for a capture start
// that never ran. Each is answered, and the image goes on.
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using rig::CameraClient;

class HostileCameraHeldAnswer : public rig::HostileCameraFixture {
 protected:
  static constexpr uint32_t kBioCapReplay = 0x53E;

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

TEST_F(HostileCameraHeldAnswer, AReplayPropertyWrittenOnAStoppedChannelIsAnswered) {
  // Twice: the second write finds no answer of the first still held.
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  for (int write = 0; write < 2; ++write) {
    SCOPED_TRACE("write " + std::to_string(write));
    WriteReplay();
    ExpectAnswering();
  }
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
