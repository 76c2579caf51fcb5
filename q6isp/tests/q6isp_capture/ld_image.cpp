// The capture test image with steps: the product's camera controller "ISP" over the product's
// creation table, as target_task builds it, and the harness whose steps give a rear camera's core
// filter a camera module with a status LED (ld_steps.cpp). The steps run on "ISP"'s task, as its
// channel controller's jobs do.
#include "q6isp/tests/q6isp_capture/ld_image.h"

#include <span>

#include "q6isp/common/imageflow/Q8/creation_table.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/tests/support/factory_controller.h"
#include "q6isp/tests/support/step_harness.h"
#include "vrn/bsp/startup.h"
#include "vrn/core/CObject.h"
#include "vrn/os/os.h"

extern const std::span<const DrvStep> kDrvSteps_ld;

namespace {

constexpr size_t kCameraChannels = 6;

constinit test_support::FactoryController* controller = nullptr;

const std::span<const DrvStep>* const kGroups[] = {&kDrvSteps_ld, nullptr};

uint64_t RunOnController(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c) {
  return controller->Run(step, a, b, c);
}

}  // namespace

namespace led_test {

CDSControllerBase* ChannelController() {
  return controller != nullptr ? controller->channelController() : nullptr;
}

}  // namespace led_test

void target_task() {
  const auto& flags = *static_cast<const bsp::StartFlags*>(os::TaskArgument());
  (void)CConfigDrvQ8::Instance();
  // The object tree owns both.
  controller = new test_support::FactoryController("ISP", test_support::HostChannels(), flags,
                                                   kCameraChannels, ImageFlowProductCreators());
  new test_support::StepHarness(CRoot::Instance(), kGroups, &RunOnController);
  os::Terminate(os::kThisTask);
}
