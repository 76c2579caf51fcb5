// The body of "MAIN": builds the camera's controller, whose tasks carry the firmware from then on.
#include "q6isp/controller/CDualStreamController.h"
#include "vrn/bsp/startup.h"

namespace {

constexpr int kControllerPriority = 56;
constexpr size_t kCameraChannels = 6;

}  // namespace

void target_task() {
  const auto& flags = *static_cast<const bsp::StartFlags*>(os::TaskArgument());
  const CDualStreamController::Channels channels{
      .commands = vrn::ChannelRef::Named("IO"),
      .buffers_from_host = vrn::ChannelRef::Named("BUF_H2T"),
      .buffers_to_host = vrn::ChannelRef::Named("BUF_T2H")};
  // The object tree owns it.
  new CDualStreamController("ISP", CRoot::Instance(), kControllerPriority, channels,
                            kCameraChannels,
                            /*empty_descriptors=*/flags.second);
  os::Terminate(os::kThisTask);
}
