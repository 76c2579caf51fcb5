// The channel test image on board 174: the configuration block brought up and the camera
// controller "ISP" started as the product image starts them; its power-on creates the channel
// controller "MSC" through the image's factory. The scenarios drive "ISP" on "IO" as the host's
// driver does and read the stand-ins of the capture lines, the flows and the frame history
// through the harness's steps.
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/tests/isp_channels/channels_board.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/tests/isp_channels/channels_harness.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

void target_task() {
  (void)CConfigDrvQ8::Instance();
  channels_test::InstallBoard();
  channels_test::MakeController();
  channels_test::MakeHarness(CRoot::Instance());
  const bool built = channels_test::ChannelController() != nullptr;
  CLogger::Log("%s", built ? channels_test::kReady : channels_test::kNotBuilt);
  os::Terminate(os::kThisTask);
}
