// The core capture filter's vertical-blank margin on a filter that no graph binds, on each core.
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

class CoreMargin : public rig::Scenario {
 protected:
  rig::CameraBoard camera{board, "q6isp_ca_margin_image"};
};

TEST_F(CoreMargin, TypesStreamingRefusalLatchReferenceAndReadout) {
  camera.Boot();
  camera.host().AwaitLog("self-test done", 10s);
  const std::string& log = camera.host().log().text();
  EXPECT_THAT(log, Not(HasSubstr("FAILED")));
  EXPECT_THAT(log, Not(HasSubstr("margin answer")));
  EXPECT_THAT(log, HasSubstr("case measured\nmargin calls 16\n"));
}

}  // namespace
