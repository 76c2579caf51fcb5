// "ISP" with the interim channel controller, the maker rows at power-on and the steps as jobs.
#include "q6isp/common/imageflow/tests/graph_controller.h"

#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/controller/target/CDSControllerInterim.h"
#include "q6isp/controller/target/CDualStreamController.h"
#include "q6isp/tests/support/step_jobs.h"

namespace graph_test {
namespace {

constexpr int kControllerPriority = 56;

class GraphController final : public test_support::StepJobs<CDualStreamController> {
 public:
  explicit GraphController(const Channels& channels)
      : StepJobs("ISP", CRoot::Instance(), kControllerPriority, channels,
                 /*controllerFlag=*/false, /*poolFlag=*/false, kChannels,
                 /*keptFlag=*/false, PowerOnLater{}) {
    // Called in this constructor's body and not in a base's, because virtual calls reach
    // ControllerCreate below only once the bases are built. By then construction_ and built_ also
    // hold their initial values, so nothing stored during set-up is overwritten.
    Setup();
  }

  bool built() const { return built_; }

 protected:
  CDSControllerBase* ControllerCreate(const char* name, int priority,
                                      CBufferPoolDynamicManager* poolManager, bool sharedCached,
                                      unsigned long channels) override {
    auto* controller = new CDSControllerInterim(name, this, priority, sharedCached, poolManager,
                                                channels, PrintEnabled(), KeptFlag());
    // Held in a member because RunMakers keeps its address for Built(), which is used after this
    // call returns. The fields not named here, such as graph, start null for the first row.
    construction_ = {.controller = controller,
                     .priority = priority,
                     .poolManager = poolManager,
                     .sharedCached = sharedCached,
                     .channels = channels,
                     .restoreFlag = KeptFlag()};
    // A failed row does not withhold the controller: it is returned either way, and MakeController
    // passes the result on.
    built_ = RunMakers(construction_);
    return controller;
  }

 private:
  Construction construction_{};
  bool built_ = false;
};

GraphController* controller = nullptr;

}  // namespace

bool MakeController() {
  // The object tree owns it.
  controller = new GraphController(test_support::HostChannels());
  return controller->built();
}

// Needs MakeController to have returned: the pointer is null until the constructor is done.
uint64_t RunOnController(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c) {
  return controller->Run(step, a, b, c);
}

}  // namespace graph_test
