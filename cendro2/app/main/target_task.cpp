// The body of "MAIN": builds the encoder's flow controller, whose task carries the firmware from
// then on.
#include "cendro2/pipe/CFlowController.h"
#include "vrn/marlo/startup.h"
#include "vrn/os/os.h"

namespace {
constexpr int kFlowControllerPriority = 10;
}

void target_task() {
  (void)os::TaskArgument();  // Two flag bytes, which this image does not use.
  const cendro::CFlowController::Channels channels{
      .commands = vrn::ChannelRef::Named("IO"),
      .notifications = vrn::ChannelRef::Named("IO_T2H"),
      .buffers_from_host = vrn::ChannelRef::Named("BUF_H2T"),
      .buffers_to_host = vrn::ChannelRef::Named("BUF_T2H")};
  // The object tree owns it.
  new cendro::CFlowController("CENDRO", CRoot::Instance(), kFlowControllerPriority, channels);
  os::Terminate(os::kThisTask);
}
