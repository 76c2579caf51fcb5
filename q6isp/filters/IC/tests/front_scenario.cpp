// The front pair's wrapper over camera doubles, on each core.
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

class FrontPair : public rig::Scenario {
 protected:
  rig::CameraBoard camera{board, "q6isp_front_pair_image"};
};

TEST_F(FrontPair, SyncPropertiesSessionEntriesAndTimeouts) {
  camera.Boot();
  // The log is read only after this line has arrived; before that, the absence of FAILED would
  // prove nothing.
  camera.host().AwaitLog("self-test done", 10s);
  EXPECT_THAT(camera.host().log().text(), Not(HasSubstr("FAILED")));
  // The last entry of the case table, so the run got through to its end.
  EXPECT_THAT(camera.host().log().text(), HasSubstr("case frame done timeout\n"));
  // Provoked by the properties case, which writes 5 to 0x535 and 9 to 0x533.
  EXPECT_THAT(camera.host().log().text(), HasSubstr("Unsupported clock master 5\n"));
  EXPECT_THAT(camera.host().log().text(), HasSubstr("wrong value ! \n"));
  EXPECT_THAT(camera.host().log().text(),
              HasSubstr(": \033[31mFrame done timeout!\033[0m frameCount = 0\n"));
}

}  // namespace
