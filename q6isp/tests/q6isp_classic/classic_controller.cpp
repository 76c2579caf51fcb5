// "ISP" over the channel controller of the image's factory, and the steps as its jobs.
#include "q6isp/tests/q6isp_classic/classic_controller.h"

#include "q6isp/controller/target/CDualStreamController.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/tests/q6isp_classic/classic_creators.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/tests/support/step_jobs.h"
#include "vrn/bsp/startup.h"

namespace classic_test {
namespace {

/// The product image's.
constexpr int kControllerPriority = 56;

class ClassicController final : public test_support::StepJobs<CDualStreamController> {
 public:
  ClassicController(const Channels& channels, const bsp::StartFlags& flags)
      : StepJobs(kTopControllerName, CRoot::Instance(), kControllerPriority, channels,
                 /*controllerFlag=*/flags.first, /*poolFlag=*/flags.second, kChannels,
                 /*keptFlag=*/false, PowerOnLater{}) {
    Setup();
  }

  CDSControllerBase* channelController() const { return channelController_; }
  CBufferPoolDynamicManager* poolManager() const { return poolManager_; }

 protected:
  CDSControllerBase* ControllerCreate(const char* name, int priority,
                                      CBufferPoolDynamicManager* poolManager, bool sharedCached,
                                      unsigned long channels) override {
    poolManager_ = poolManager;
    channelController_ =
        CDSControllerQ8::ControllerCreate(name, this, priority, sharedCached, poolManager, channels,
                                          PrintEnabled(), KeptFlag(), ClassicCreators());
    return channelController_;
  }

  void ControllerDelete(CDSControllerBase* controller) override {
    if (controller == channelController_) channelController_ = nullptr;
    CDualStreamController::ControllerDelete(controller);
  }

 private:
  CDSControllerBase* channelController_ = nullptr;
  CBufferPoolDynamicManager* poolManager_ = nullptr;
};

ClassicController* controller = nullptr;

}  // namespace

void MakeController() {
  const auto& flags = *static_cast<const bsp::StartFlags*>(os::TaskArgument());
  // The object tree owns it.
  controller = new ClassicController(test_support::HostChannels(), flags);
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
