// The core group wrapper's task over camera doubles, on each core.
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

class CoreGroupWrapper : public rig::Scenario {
 protected:
  rig::CameraBoard camera{board, "q6isp_core_wrapper_image"};
};

TEST_F(CoreGroupWrapper, NamesItsCamerasByChannelAndRefusesTheOthers) {
  camera.Boot();
  camera.host().AwaitLog("self-test done", 10s);
  const std::string& log = camera.host().log().text();
  EXPECT_THAT(log, Not(HasSubstr("FAILED")));
  EXPECT_THAT(log, HasSubstr("case session status\n"));
  // The refusals are errors of the wrapper, with the channel they named.
  EXPECT_THAT(log, HasSubstr("RearGroup: a command for no camera of the group refused, channel 2"));
  EXPECT_THAT(log, HasSubstr("RearGroup: a binding for no camera of the group refused, channel 2"));
  EXPECT_THAT(log, HasSubstr("RearGroup: a wait for a start never posted refused, channel 5"));
}

}  // namespace
