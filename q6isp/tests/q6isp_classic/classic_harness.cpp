// The groups that the build found, over the shared harness.
#include "q6isp/tests/q6isp_classic/classic_harness.h"

#include <span>

#include "q6isp/tests/q6isp_classic/classic_controller.h"
#include "q6isp/tests/support/step_harness.h"

#define DRV_GROUP(group) extern const std::span<const DrvStep> kDrvSteps_##group;
#include "drv_step_groups.inc"
#undef DRV_GROUP

namespace classic_test {
namespace {

const std::span<const DrvStep>* const kGroups[] = {
#define DRV_GROUP(group) &kDrvSteps_##group,
#include "drv_step_groups.inc"
#undef DRV_GROUP
    nullptr,
};

}  // namespace

void MakeHarness(CObject* parent) {
  // The object tree owns it.
  new test_support::StepHarness(parent, kGroups, &RunOnController);
}

}  // namespace classic_test
