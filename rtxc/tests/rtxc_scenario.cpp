// Runs the kernel's self-test.
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using Rtxc = rig::Scenario;

TEST_F(Rtxc, PassesItsSelfTest) {
  rig::CameraBoard camera(board, "rtxc_test_image");
  camera.Boot();
  camera.host().AwaitLog("self-test done");
  EXPECT_THAT(camera.host().log().text(), testing::Not(testing::HasSubstr("FAILED")));
}

}  // namespace
