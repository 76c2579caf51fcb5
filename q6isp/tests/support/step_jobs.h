// A test image's camera controller that runs the harness's steps as its own internal commands: one
// at a time, on the controller's task, as the channel controller's jobs run there, so that a step
// may call the channel controller as its commands do. The caller of Run waits for the result. The
// controller takes the host channels that the product image gives it.
#pragma once

#include <cstdint>

#include "q6isp/controller/CDualStreamControllerBase.h"
#include "q6isp/tests/drivers/DrvHarness.h"

namespace test_support {

/// The product image's host channels of the camera controller.
inline CDualStreamControllerBase::Channels HostChannels() {
  return {.commands = vrn::ChannelRef::Named("IO"),
          .notifications = vrn::ChannelRef::Named("IO_T2H"),
          .buffers_from_host = vrn::ChannelRef::Named("BUF_H2T"),
          .buffers_to_host = vrn::ChannelRef::Named("BUF_T2H")};
}

template <typename Controller>
class StepJobs : public Controller {
 public:
  using Controller::Controller;

  uint64_t Run(const DrvStep& step, uint64_t a, uint64_t b, uint64_t c) {
    job_ = {.step = &step, .a = a, .b = b, .c = c};
    this->CmdInternal(kRunStep);
    return job_.result;
  }

 protected:
  void CmdInternalProcessor(uint32_t command) override {
    if (command == kRunStep) {
      job_.result = job_.step->run(job_.a, job_.b, job_.c);
      return;
    }
    Controller::CmdInternalProcessor(command);
  }

 private:
  /// Past the power commands of the base.
  static constexpr uint32_t kRunStep = 0x5157;

  struct Job {
    const DrvStep* step = nullptr;
    uint64_t a = 0, b = 0, c = 0;
    uint64_t result = 0;
  };

  Job job_{};
};

}  // namespace test_support
