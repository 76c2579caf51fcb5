// The body of "MAIN": brings up the ISP's configuration block, whose reset starts the time code,
// and builds the camera's controller, whose tasks
// carry the firmware from then on.
#include "q6isp/controller/target/CDualStreamController.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "vrn/bsp/startup.h"

namespace {

constexpr int kControllerPriority = 56;
constexpr size_t kCameraChannels = 6;

}  // namespace

void target_task() {
  const auto& flags = *static_cast<const bsp::StartFlags*>(os::TaskArgument());
  (void)CConfigDrvQ8::Instance();
  const CDualStreamController::Channels channels{
      .commands = vrn::ChannelRef::Named("IO"),
      .notifications = vrn::ChannelRef::Named("IO_T2H"),
      .buffers_from_host = vrn::ChannelRef::Named("BUF_H2T"),
      .buffers_to_host = vrn::ChannelRef::Named("BUF_T2H")};
  // The object tree owns it.
  new CDualStreamController("ISP", CRoot::Instance(), kControllerPriority, channels,
                            /*controllerFlag=*/flags.first, /*poolFlag=*/flags.second,
                            kCameraChannels, /*keptFlag=*/false);
  os::Terminate(os::kThisTask);
}
