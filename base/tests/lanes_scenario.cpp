// The lane operations on each core: the vector instructions of AArch64 against their definition.
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

class Lanes : public rig::Scenario {
 protected:
  rig::CameraBoard camera{board, "base_lanes_image"};
};

TEST_F(Lanes, AgreeWithTheirPortableForm) {
  camera.Boot();
  camera.host().AwaitLog("self-test done", 10s);
  EXPECT_THAT(camera.host().log().text(), HasSubstr("case float lanes\n"));
  EXPECT_THAT(camera.host().log().text(), Not(HasSubstr("FAILED")));
}

}  // namespace
