// A rear pair's wrapper over camera doubles, on each core.
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

// Boots the camera image and judges its self-test by the log alone, read once the closing line has
// arrived or ten seconds have passed.
class RearPair : public rig::Scenario {
 protected:
  rig::CameraBoard camera{board, "q6isp_rear_pair_image"};
};

TEST_F(RearPair, SyncStatesPropertiesAndDistortionQueries) {
  camera.Boot();
  camera.host().AwaitLog("self-test done", 10s);
  EXPECT_THAT(camera.host().log().text(), Not(HasSubstr("FAILED")));
  // The last entry of the image's case table, so the run reached its end.
  EXPECT_THAT(camera.host().log().text(), HasSubstr("case held result\n"));
  EXPECT_THAT(camera.host().log().text(), HasSubstr("invalid channel 7\n"));
}

}  // namespace
