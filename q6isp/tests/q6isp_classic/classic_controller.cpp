// "ISP" over the channel controller of the image's factory, and the steps as its jobs.
#include "q6isp/tests/q6isp_classic/classic_controller.h"

#include "q6isp/tests/q6isp_classic/classic_creators.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/tests/support/factory_controller.h"
#include "vrn/bsp/startup.h"

namespace classic_test {
namespace {

test_support::FactoryController* controller = nullptr;

}  // namespace

void MakeController() {
  const auto& flags = *static_cast<const bsp::StartFlags*>(os::TaskArgument());
  // The object tree owns it.
  controller = new test_support::FactoryController(kTopControllerName, test_support::HostChannels(),
                                                   flags, kChannels, ClassicCreators());
}

CDualStreamController* TopController() { return controller; }

CDSControllerBase* ChannelController() {
  return controller != nullptr ? controller->channelController() : nullptr;
}

CBufferPoolDynamicManager* HostPoolManager() {
  return controller != nullptr ? controller->poolManager() : nullptr;
}

uint64_t RunOnController(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c) {
  return controller->Run(step, a, b, c);
}

}  // namespace classic_test
