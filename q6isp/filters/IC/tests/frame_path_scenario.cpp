// The classic capture filter's frame records and input pins, on each core.
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

class FrameRecords : public rig::Scenario {
 protected:
  rig::CameraBoard camera{board, "q6isp_frame_path_image"};
};

TEST_F(FrameRecords, RecordsAndPinBuffersComeBackToTheirPools) {
  camera.Boot();
  camera.host().AwaitLog("self-test done", 10s);
  EXPECT_THAT(camera.host().log().text(), HasSubstr("case empty lens-shading slot\n"));
  EXPECT_THAT(camera.host().log().text(), Not(HasSubstr("FAILED")));
}

}  // namespace
