// Raw reprocessing of the core capture filter in an image of its own, on each core.
#include <chrono>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

class CoreReprocess : public rig::Scenario {
 protected:
  rig::CameraBoard camera{board, "q6isp_core_reprocess_image"};
};

TEST_F(CoreReprocess, RecordsLayoutsFramesAndWindows) {
  camera.Boot();
  camera.host().AwaitLog("self-test done", 20s);
  const std::string& log = camera.host().log().text();
  EXPECT_THAT(log, Not(HasSubstr("FAILED")));
  EXPECT_THAT(log, HasSubstr("case windows\n"));
  // Only the older record is reported.
  EXPECT_THAT(log, HasSubstr("Metadata version not matching, input(200), current(2563)."));
  EXPECT_THAT(log, Not(HasSubstr("input(2563)")));
}

}  // namespace
