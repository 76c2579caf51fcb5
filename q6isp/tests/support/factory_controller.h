// A test image's camera controller "ISP", built as the product image builds it (its stack, its
// priority, its host channels), whose power-on creates the channel controller "MSC" through the
// generation's factory with the image's own creation table. The harness's steps run as its jobs.
#pragma once

#include <cstddef>

#include "q6isp/controller/target/CDualStreamController.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/tests/support/step_jobs.h"
#include "vrn/bsp/startup.h"

namespace test_support {

class FactoryController final : public StepJobs<CDualStreamController> {
 public:
  /// The product image's.
  static constexpr int kPriority = 56;

  FactoryController(const char* name, const Channels& channels, const bsp::StartFlags& flags,
                    size_t channelCount, const sImageFlowCreators& creators)
      : StepJobs(name, CRoot::Instance(), kPriority, channels,
                 /*controllerFlag=*/flags.first, /*poolFlag=*/flags.second, channelCount,
                 /*keptFlag=*/false, PowerOnLater{}),
        creators_(creators) {
    Setup();
  }

  /// The channel controller that the power-on created (null before, or when it failed).
  CDSControllerBase* channelController() const { return channelController_; }
  /// The buffer exchange with the host that the power-on made; null before.
  CBufferPoolDynamicManager* poolManager() const { return poolManager_; }

 protected:
  CDSControllerBase* ControllerCreate(const char* name, int priority,
                                      CBufferPoolDynamicManager* poolManager, bool sharedCached,
                                      unsigned long channels) override {
    poolManager_ = poolManager;
    channelController_ =
        CDSControllerQ8::ControllerCreate(name, this, priority, sharedCached, poolManager, channels,
                                          PrintEnabled(), KeptFlag(), creators_);
    return channelController_;
  }

  void ControllerDelete(CDSControllerBase* controller) override {
    if (controller == channelController_) channelController_ = nullptr;
    CDualStreamController::ControllerDelete(controller);
  }

 private:
  const sImageFlowCreators& creators_;
  CDSControllerBase* channelController_ = nullptr;
  CBufferPoolDynamicManager* poolManager_ = nullptr;
};

}  // namespace test_support
