// The core capture filter's steps on a filter that no graph binds, on each core.
#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

class CoreFilter : public rig::Scenario {
 protected:
  rig::CameraBoard camera{board, "q6isp_core_filter_image"};
};

TEST_F(CoreFilter, EventsPoolsPinsRecordsLayoutAndErrors) {
  camera.Boot();
  camera.host().AwaitLog("self-test done", 10s);
  const std::string& log = camera.host().log().text();
  EXPECT_THAT(log, Not(HasSubstr("FAILED")));
  EXPECT_THAT(log, HasSubstr("case stream pause\n"));
  EXPECT_THAT(log, HasSubstr("case dma check\n"));
  EXPECT_THAT(log, HasSubstr("case raw buffer taken again\n"));
  EXPECT_THAT(log, HasSubstr("case black level\n"));
  EXPECT_THAT(log, HasSubstr("case flash white balance\n"));
  EXPECT_THAT(log, HasSubstr("case flash words\n"));
  EXPECT_THAT(log, HasSubstr("case slave white balance\n"));
  EXPECT_THAT(log, HasSubstr("case lens controller record\n"));
  EXPECT_THAT(log, HasSubstr(":Buf "));
  EXPECT_THAT(log, HasSubstr("CoreFilter: Frame done timeout! rvsync signaled 0, proccessed 0."));
  EXPECT_THAT(log, HasSubstr("ch 0: SIF errors: Irq="));
  EXPECT_THAT(log, HasSubstr("Got mipiError!"));
  EXPECT_THAT(log, HasSubstr("Received frameDone Timeout when streaming is not started yet!"));
}

}  // namespace
