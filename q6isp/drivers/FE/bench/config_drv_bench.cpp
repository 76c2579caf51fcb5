// What the configuration-block driver's dispatch costs the image, in its own instructions: one
// line served through its entry from the interrupt manager, with 16 counting handlers on its
// source and with none. The difference over 16 is the cost of one handler, its own counting
// included; the rest is the harness's step around it.
#include <string>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;

/// Source 29 is the only one of line 54.
constexpr unsigned kSource = 29, kLine = 54;
constexpr uint32_t kSourceBit = 0x4000;

class Bench {
 public:
  explicit Bench(uint64_t handlers) {
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    if (handlers != 0) Step("cfgcount", kSource, handlers);
  }

  /// The source reports, then its line is served.
  void Serve() {
    camera_.configuration().Raise(kSource, kSourceBit);
    Step("cfgisr", kLine);
  }

 private:
  void Step(std::string_view name, uint64_t a = 0, uint64_t b = 0) {
    debug_.Call(vrn::wire::DebugCommand::kSpecialFn,
                vrn::wire::DebugSpecialFn{harness_, {drv_test::StepName(name), a, b, 0}});
    const std::string mark = "STEP " + std::to_string(++runs_) + " ";
    host_.AwaitLog(mark);
  }

  rig::Board board_;
  rig::CameraBoard camera_{board_, "camera_drivers"};
  rig::VrnHost& host_ = camera_.host();
  rig::DebugClient debug_{host_};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

void Instructions(benchmark::State& state, const char* name, uint64_t handlers) {
  Bench bench(handlers);
  bench.Serve();
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructions(name, "camera_drivers", [&] { bench.Serve(); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}

BENCHMARK_CAPTURE(Instructions, dispatch_no_handler, "Instructions/dispatch_no_handler", 0)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, dispatch_16_handlers, "Instructions/dispatch_16_handlers", 16)
    ->Iterations(1);

}  // namespace
