// The step lookup over the image's groups, and the "STEP" line of each run.
#include "q6isp/tests/support/step_harness.h"

#include "q6isp/tests/drivers/drv_steps.h"
#include "vrn/core/CLogger.h"

namespace test_support {

// Turns a numeric step name into a run: SpecialFn looks the name up through Find, passes the row
// to the runner and logs the result. The groups are kept as a span, not copied, so the image's
// list must outlive the harness.
StepHarness::StepHarness(CObject* parent, Groups groups, Runner runner)
    : CObject(drv_test::kHarnessName, parent), groups_(groups), runner_(runner) {}

const DrvStep* StepHarness::Find(uint64_t name) const {
  for (const std::span<const DrvStep>* group : groups_) {
    if (group == nullptr) continue;
    for (const DrvStep& step : *group) {
      // The first match in group order wins, so a row whose name repeats an earlier one is not
      // reached.
      if (drv_test::StepName(step.name) == name) return &step;
    }
  }
  return nullptr;
}

uint64_t StepHarness::SpecialFn(uint64_t name, uint64_t a, uint64_t b, uint64_t c) {
  const DrvStep* step = Find(name);
  if (step == nullptr) {
    // A failed lookup takes a run number too.
    CLogger::Log("STEP %u %#llx: no such step = %#llx\n", ++runs_,
                 static_cast<unsigned long long>(name),
                 static_cast<unsigned long long>(drv_test::kNoSuchStep));
    return drv_test::kNoSuchStep;
  }
  const uint64_t result = runner_(*step, a, b, c);
  CLogger::Log("STEP %u %s = %#llx\n", ++runs_, step->name,
               static_cast<unsigned long long>(result));
  return result;
}

}  // namespace test_support
