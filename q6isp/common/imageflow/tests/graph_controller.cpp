// "ISP" with the interim channel controller, the maker rows at power-on and the steps as jobs.
#include "q6isp/common/imageflow/tests/graph_controller.h"

#include "q6isp/common/imageflow/tests/graph_construction.h"
#include "q6isp/controller/target/CDSControllerInterim.h"
#include "q6isp/controller/target/CDualStreamController.h"

namespace graph_test {
namespace {

constexpr int kControllerPriority = 56;

class GraphController final : public CDualStreamController {
 public:
  explicit GraphController(const Channels& channels)
      : CDualStreamController("ISP", CRoot::Instance(), kControllerPriority, channels,
                              /*controllerFlag=*/false, /*poolFlag=*/false, kChannels,
                              /*keptFlag=*/false, PowerOnLater{}) {
    Setup();
  }

  bool built() const { return built_; }

  uint64_t Run(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c) {
    job_ = {.step = &step, .a = a, .b = b, .c = c};
    CmdInternal(kRunStep);
    return job_.result;
  }

 protected:
  CDSControllerBase* ControllerCreate(const char* name, int priority,
                                      CBufferPoolDynamicManager* poolManager, bool sharedCached,
                                      unsigned long channels) override {
    auto* controller = new CDSControllerInterim(name, this, priority, sharedCached, poolManager,
                                                channels, PrintEnabled(), KeptFlag());
    construction_ = {.controller = controller,
                     .priority = priority,
                     .poolManager = poolManager,
                     .sharedCached = sharedCached,
                     .channels = channels,
                     .restoreFlag = KeptFlag()};
    built_ = RunMakers(construction_);
    return controller;
  }

  void CmdInternalProcessor(uint32_t command) override {
    if (command == kRunStep) {
      job_.result = job_.step->run(job_.a, job_.b, job_.c);
      return;
    }
    CDualStreamController::CmdInternalProcessor(command);
  }

 private:
  /// Past the power commands of the base.
  static constexpr uint32_t kRunStep = 0x5157;

  struct Job {
    const DrvStep* step = nullptr;
    uint64_t a = 0, b = 0, c = 0;
    uint64_t result = 0;
  };

  Construction construction_{};
  bool built_ = false;
  Job job_{};
};

GraphController* controller = nullptr;

}  // namespace

bool MakeController() {
  // The object tree owns it.
  controller = new GraphController({.commands = vrn::ChannelRef::Named("IO"),
                                    .notifications = vrn::ChannelRef::Named("IO_T2H"),
                                    .buffers_from_host = vrn::ChannelRef::Named("BUF_H2T"),
                                    .buffers_to_host = vrn::ChannelRef::Named("BUF_T2H")});
  return controller->built();
}

uint64_t RunOnController(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c) {
  return controller->Run(step, a, b, c);
}

}  // namespace graph_test
