// The classic capture line's test image on board 174: the configuration block brought up and the
// camera controller "ISP" started as the product image starts them; its power-on creates the
// channel controller "MSC" through the generation's factory, whose graph makes the capture
// wrappers of the classic line and, for the kinds of the core line, the flows and the frame
// history, this image's doubles. The scenarios drive "ISP" on "IO" as the host's driver does and
// read the doubles and the models through the harness's steps.
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/tests/q6isp_classic/classic_controller.h"
#include "q6isp/tests/q6isp_classic/classic_harness.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

void target_task() {
  (void)CConfigDrvQ8::Instance();
  classic_test::MakeController();
  classic_test::MakeHarness(CRoot::Instance());
  const bool built = classic_test::ChannelController() != nullptr;
  CLogger::Log("%s", built ? classic_test::kReady : classic_test::kNotBuilt);
  os::Terminate(os::kThisTask);
}
