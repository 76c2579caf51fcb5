// "ISP" over the channel controller of the image's factory, and the steps as its jobs.
#include "q6isp/tests/isp_channels/channels_controller.h"

#include "q6isp/common/imageflow/tests/graph_test_creators.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "q6isp/tests/support/factory_controller.h"
#include "vrn/bsp/startup.h"

namespace channels_test {
namespace {

test_support::FactoryController* controller = nullptr;

}  // namespace

void MakeController() {
  const auto& flags = *static_cast<const bsp::StartFlags*>(os::TaskArgument());
  // The object tree owns it. The graph's filters of the capture lines, the flows and the frame
  // history are made by the stand-ins.
  controller =
      new test_support::FactoryController(kTopControllerName, test_support::HostChannels(), flags,
                                          kChannels, graph_test::GraphTestCreators());
}

CDualStreamController* TopController() { return controller; }

CDSControllerBase* ChannelController() {
  return controller != nullptr ? controller->channelController() : nullptr;
}

CDSControllerBase* PutInSessionGroup(uint64_t channel, uint64_t group, uint64_t mask) {
  CDSControllerBase* channels = ChannelController();
  if (channels == nullptr || channel >= CDSControllerBase::kMaxChannels) return nullptr;
  channels->cameraGroup[channel] = static_cast<uint8_t>(group);
  if (group < CDSControllerBase::kMaxSessions)
    channels->sessionMask[group] = static_cast<uint32_t>(mask);
  return channels;
}

uint64_t RunOnController(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c) {
  return controller->Run(step, a, b, c);
}

}  // namespace channels_test
