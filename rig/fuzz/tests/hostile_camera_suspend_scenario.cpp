// A suspend that the host's traffic carried, on board 174 with channel 0 streaming. The image
// answers it, carries it out after its answer and then answers nothing more: it waits on its
// power register until the host takes its power. A main job that meets such an image ends as
// the hostile host's suspend at the host's command, at once and with the camera's power taken.
// Its waits once ran on against the stopped image (600 s, or a call's 5 s, of board time, which
// pass at about real time where a pending interrupt keeps the image's wait loop turning), as
// they did after seed 72's suspend with a channel word of 2, which a system command does not read.
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "q6isp/wire/command.h"
#include "rig/board/failure.h"
#include "rig/fuzz/tests/hostile_camera_fixture.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using testing::HasSubstr;

struct Traffic {
  const char* name;
  /// A command sent behind the suspend, which the suspended image leaves unanswered.
  bool command_behind;
};

class HostileCameraSuspend : public rig::HostileCameraFixture,
                             public testing::WithParamInterface<Traffic> {};

TEST_P(HostileCameraSuspend, TheMainJobEndsAtTheSuspendWithTheCameraPoweredOff) {
  rig::VrnHost& host = camera.host();
  // The channel word of a bent suspend, which the command has no use for.
  sCIspCmdChValue32 bent{};
  bent.head.channel = 2;
  host.Submit("IO", stream.client().Encode(CISP_CMD_SUSPEND, bent), sizeof(bent));
  if (GetParam().command_behind) {
    host.Submit("IO", stream.client().Encode(CISP_CMD_CONFIG_GET, ConfigGetCommand{}),
                sizeof(ConfigGetCommand));
  }
  const rig::Time sent = board.now();
  try {
    stream.CheckMainJob();
    ADD_FAILURE() << "the main job ran on a suspended image";
  } catch (const rig::Failure& failure) {
    const std::string what = failure.what();
    EXPECT_THAT(what.substr(0, what.find('\n')),
                HasSubstr(rig::CameraStream::kStoppedAtTheHostsCommand));
  }
  EXPECT_TRUE(host.stopped());
  EXPECT_EQ(camera.core().state(), rig::Core::State::kOff);
  // The suspend hook and the trace flush before it take milliseconds.
  EXPECT_LT(board.now() - sent, 1s);
}

INSTANTIATE_TEST_SUITE_P(Traffic, HostileCameraSuspend,
                         testing::Values(Traffic{"Alone", false},
                                         Traffic{"WithACommandBehind", true}),
                         [](const testing::TestParamInfo<Traffic>& traffic) {
                           return std::string(traffic.param.name);
                         });

}  // namespace
