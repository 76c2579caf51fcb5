// The stored-frame replay that capture property 0x53E asks of channel 0, on board 174 with
// channel 0 streaming. Its answer waits for the replay, and a replay that never runs left it, and
// with it the controller's task, waiting for ever: on a stopped channel the replay waits for a
// streaming start, and the host has no file to replay. Each write is answered, and the image
// goes on.
#include <string>

#include <gtest/gtest.h>

#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/command.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace q6isp::wire;
using rig::CameraClient;

class HostileCameraReplay : public rig::HostileCameraFixture {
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

TEST_F(HostileCameraReplay, AReplayPropertyWrittenOnTheStreamingChannelIsAnswered) {
  WriteReplay();
  ExpectAnswering();
  ASSERT_NO_FATAL_FAILURE(stream.CheckMainJob());
}

TEST_F(HostileCameraReplay, AReplayPropertyWrittenOnAStoppedChannelIsAnswered) {
  // Twice: the second write finds no answer of the first still held.
  ASSERT_EQ(Wide(CISP_CMD_CH_STOP), Status::kDone);
  for (int write = 0; write < 2; ++write) {
    SCOPED_TRACE("write " + std::to_string(write));
    WriteReplay();
    ExpectAnswering();
  }
}

}  // namespace
