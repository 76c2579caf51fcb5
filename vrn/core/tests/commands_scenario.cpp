// Deferred acknowledgements of an I/O object, on each core.
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

class Commands : public rig::Scenario {
 protected:
  rig::CameraBoard camera{board, "vrn_commands_image"};
};

TEST_F(Commands, DeferredAnswersReachTheirSenders) {
  camera.Boot();
  camera.host().AwaitLog("self-test done", 10s);
  EXPECT_THAT(camera.host().log().text(), Not(HasSubstr("FAILED")));
  EXPECT_THAT(camera.host().log().text(), HasSubstr("case stop and end\n"));
  EXPECT_THAT(camera.host().log().text(), HasSubstr("case spent tokens\n"));
  EXPECT_THAT(camera.host().log().text(), HasSubstr("case progress\n"));
  EXPECT_THAT(camera.host().log().text(),
              HasSubstr("Deferrer: 4 commands deferred already, command 1 is answered now\n"));
}

}  // namespace
