// "ISP" over the channel controller of the image's factory, and the steps as its jobs.
#include "q6isp/tests/isp_channels/channels_controller.h"

#include "q6isp/common/imageflow/tests/graph_test_creators.h"
#include "q6isp/controller/target/CDualStreamController.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/tests/isp_channels/isp_channels.h"
#include "q6isp/tests/support/step_jobs.h"
#include "vrn/bsp/startup.h"

namespace channels_test {
namespace {

/// The product image's.
constexpr int kControllerPriority = 56;

class ChannelsController final : public test_support::StepJobs<CDualStreamController> {
 public:
  ChannelsController(const Channels& channels, const bsp::StartFlags& flags)
      : StepJobs(kTopControllerName, CRoot::Instance(), kControllerPriority, channels,
                 /*controllerFlag=*/flags.first, /*poolFlag=*/flags.second, kChannels,
                 /*keptFlag=*/false, PowerOnLater{}) {
    Setup();
  }

  CDSControllerBase* channelController() const { return channelController_; }

 protected:
  CDSControllerBase* ControllerCreate(const char* name, int priority,
                                      CBufferPoolDynamicManager* poolManager, bool sharedCached,
                                      unsigned long channels) override {
    // The generation's factory, with the graph's filters of the capture lines, the flows and
    // the frame history made by the stand-ins.
    channelController_ = CDSControllerQ8::ControllerCreate(
        name, this, priority, sharedCached, poolManager, channels, PrintEnabled(), KeptFlag(),
        graph_test::GraphTestCreators());
    return channelController_;
  }

  void ControllerDelete(CDSControllerBase* controller) override {
    if (controller == channelController_) channelController_ = nullptr;
    CDualStreamController::ControllerDelete(controller);
  }

 private:
  CDSControllerBase* channelController_ = nullptr;
};

ChannelsController* controller = nullptr;

}  // namespace

void MakeController() {
  const auto& flags = *static_cast<const bsp::StartFlags*>(os::TaskArgument());
  // The object tree owns it.
  controller = new ChannelsController(test_support::HostChannels(), flags);
}

CDualStreamController* TopController() { return controller; }

CDSControllerBase* ChannelController() {
  return controller != nullptr ? controller->channelController() : nullptr;
}

uint64_t RunOnController(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c) {
  return controller->Run(step, a, b, c);
}

}  // namespace channels_test
