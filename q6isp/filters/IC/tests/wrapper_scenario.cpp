// The group wrapper's task over camera doubles, on each core.
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

class GroupWrapper : public rig::Scenario {
 protected:
  rig::CameraBoard camera{board, "q6isp_wrapper_image"};
};

TEST_F(GroupWrapper, ServesEveryCameraOfItsGroupInOneTask) {
  camera.Boot();
  camera.host().AwaitLog("self-test done", 10s);
  EXPECT_THAT(camera.host().log().text(), Not(HasSubstr("FAILED")));
  EXPECT_THAT(camera.host().log().text(), HasSubstr("case interfaces\n"));
}

}  // namespace
