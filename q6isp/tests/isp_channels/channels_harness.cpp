// The step lookup over every group that the build found; each step a job of the controller.
#include "q6isp/tests/isp_channels/channels_harness.h"

#include <span>

#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/drivers/drv_steps.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "vrn/core/CLogger.h"

// The group list is expanded twice, here into declarations and below into table entries. The
// extern is needed because a namespace-scope const would otherwise be local to this file.
#define DRV_GROUP(group) extern const std::span<const DrvStep> kDrvSteps_##group;
#include "drv_step_groups.inc"
#undef DRV_GROUP

namespace channels_test {
namespace {

// Holding addresses keeps the table independent of the order in which the groups' spans are
// initialised. The closing null keeps the array valid even with an empty group list, and Find
// skips it.
const std::span<const DrvStep>* const kGroups[] = {
#define DRV_GROUP(group) &kDrvSteps_##group,
#include "drv_step_groups.inc"
#undef DRV_GROUP
    nullptr,
};

}  // namespace

ChannelsHarness::ChannelsHarness(CObject* parent) : CObject(drv_test::kHarnessName, parent) {}

// Compares names in their packed 64-bit form; with a duplicate name the first group listed wins.
const DrvStep* ChannelsHarness::Find(uint64_t name) {
  for (const std::span<const DrvStep>* group : kGroups) {
    if (group == nullptr) continue;
    for (const DrvStep& step : *group) {
      if (drv_test::StepName(step.name) == name) return &step;
    }
  }
  return nullptr;
}

uint64_t ChannelsHarness::SpecialFn(uint64_t name, uint64_t a, uint64_t b, uint64_t c) {
  const DrvStep* step = Find(name);
  // An unknown name still uses up a run number.
  if (step == nullptr) {
    CLogger::Log("STEP %u %#llx: no such step = %#llx\n", ++runs_,
                 static_cast<unsigned long long>(name),
                 static_cast<unsigned long long>(drv_test::kNoSuchStep));
    return drv_test::kNoSuchStep;
  }
  // Waits for the job to end, so the result line follows whatever the step itself logged.
  // MakeController must have run before.
  const uint64_t result = RunOnController(*step, a, b, c);
  CLogger::Log("STEP %u %s = %#llx\n", ++runs_, step->name,
               static_cast<unsigned long long>(result));
  return result;
}

}  // namespace channels_test
