// The execution loop against the engine model: scheduling by priority, completions with their
// debug events and the output of each call, a job's abort on a stalled engine, and the frame-done
// time-out.
#include <string>

#include "kernel/dev/wire/interrupt_id.h"
#include "rig/devices/ombrel/engine.h"
#include "rig/hosts/marlo/marlo_board.h"
#include "rig/testing/scenario.h"

namespace {

using kernel::wire::ExternalInterrupt;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

enum class Job : uint32_t { kCalls, kAbort, kTimeout };
constexpr char kDone[] = "engine probe done";
constexpr uint64_t kPmuBase = 0xD000'0000;

class ExecutionLoop : public rig::Scenario {
 protected:
  std::string Run(Job job) {
    image.host().settings().boot_arguments = {static_cast<uint32_t>(job)};
    image.Boot();
    image.host().AwaitLog(kDone, 5s);
    return image.host().log().text();
  }

  rig::MarloBoard image{board, vrn::wire::kNeuralEngineBoard, "ombrel_engine_probe"};
  rig::ombrel::Engine engine{board, image.host_interface(), kPmuBase};

  void SetUp() override {
    image.wrapper().Connect(ExternalInterrupt(4), engine.task_manager().event_interrupt());
    image.wrapper().Connect(ExternalInterrupt(6), engine.task_manager().debug_interrupt());
  }
};

TEST_F(ExecutionLoop, CallsCompleteWithTheirEventsAndOutputs) {
  const std::string log = Run(Job::kCalls);
  for (int id = 0; id < 6; ++id) {
    const std::string request = "request " + std::to_string(id);
    EXPECT_THAT(log, HasSubstr(request + " event 0 starts 0 ends 0\n"));
    EXPECT_THAT(log, HasSubstr(request + " event 1 starts 4 ends 4\n"));
    EXPECT_THAT(log, HasSubstr("output " + std::to_string(id) + " right 1\n"));
  }
  EXPECT_EQ(engine.task_manager().lists_committed(), 6u);
  EXPECT_EQ(engine.task_manager().tds_run(), 24u);
  EXPECT_EQ(engine.task_manager().duplicate_nids(), 0u);
  // The first push takes NID 1; each later one the next free NID in order.
  EXPECT_EQ(engine.task_manager().committed_nids().front(), 1u);
}

TEST_F(ExecutionLoop, AnAbortedJobEndsEveryRequestOnce) {
  engine.task_manager().Stall(true);
  const std::string log = Run(Job::kAbort);
  for (int id = 0; id < 5; ++id) {
    EXPECT_THAT(log, HasSubstr("request " + std::to_string(id) + " event 2"));
    EXPECT_THAT(log, Not(HasSubstr("request " + std::to_string(id) + " event 1")));
  }
  EXPECT_THAT(log, HasSubstr("aborted in hardware 2, waiting flushed 3\n"));
  EXPECT_EQ(engine.task_manager().aborts(4), 1u);
}

TEST_F(ExecutionLoop, AStalledListIsReportedAfterTwoSeconds) {
  engine.task_manager().Stall(true);
  const std::string log = Run(Job::kTimeout);
  EXPECT_THAT(log, HasSubstr("reset with 1 running\nreset after 2000 ms\n"));
}

}  // namespace
