// The body of "MAIN": builds the controller "OMBREL", whose task carries the firmware from then on.
#include <cstring>

#include "ombrelfw/bryx/controller/target/COMBRELController.h"
#include "vrn/marlo/startup.h"
#include "vrn/os/environment.h"
#include "vrn/os/os.h"

namespace {
constexpr char kLogSource[] = "./bryx/controller/target/target_task";
constexpr int kControllerPriority = 20;
constexpr uint32_t kStartupStreams = 2;
}  // namespace

void target_task() {
  uint8_t flags[2] = {};
  if (const void* argument = os::TaskArgument()) std::memcpy(flags, argument, sizeof flags);
  const ombrel::COMBRELController::Channels channels{.io = vrn::ChannelRef::Named("IO"),
                                                     .io_t2h = vrn::ChannelRef::Named("IO_T2H"),
                                                     .buf_h2t = vrn::ChannelRef::Named("BUF_H2T"),
                                                     .buf_t2h = vrn::ChannelRef::Named("BUF_T2H")};
  // The object tree owns it.
  auto* controller =
      new ombrel::COmbrelControllerQ7("OMBREL", CRoot::Instance(), kControllerPriority, channels,
                                      flags[0] != 0, flags[1] != 0, kStartupStreams, false);
  VRN_ASSERT(controller);
  CLogger::Print("Heap used: %ld bytes\n", static_cast<long>(CEnvironment::HeapUsed()));
  os::Terminate(os::kThisTask);
}
