// What one DPC statistics buffer costs the front-end image: the record read, the static entries
// copied, the curves, the coefficients and the configuration, and the settings buffer posted,
// counted in the image's own instructions. The table holds 513 entries, the most it sends.
#include <chrono>
#include <string>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_steps.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"
#include "vrn/wire/debug.h"

namespace {

using namespace std::chrono_literals;

class Bench {
 public:
  Bench() {
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    Step("dpcnew", 0);
    Step("dpcstart");
    Step("dpcstat", 513, 0x1000);
    // Gains of 1, lux 100, combined pixels: every step of the coefficients runs.
    for (const auto& [offset, size, value] : kRecord) Step("dpcrec", offset, size, value);
    Buffer();
  }

  /// One statistics buffer from its arrival to its settings on output 0.
  void Buffer() {
    Step("dpcframe");
    board_.RunFor(1ms);
    Step("dpcdrain");
  }

 private:
  struct Field {
    uint64_t offset, size, value;
  };
  static constexpr Field kRecord[] = {{4, 2, 100},  {12, 4, 10'000}, {20, 2, 256}, {22, 2, 256},
                                      {24, 2, 256}, {26, 2, 256},    {28, 4, 41},  {36, 2, 256},
                                      {38, 2, 256}, {40, 2, 256},    {42, 2, 256}, {47, 1, 1}};

  void Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    debug_.Call(vrn::wire::DebugCommand::kSpecialFn,
                vrn::wire::DebugSpecialFn{harness_, {drv_test::StepName(name), a, b, c}});
    const std::string mark = "STEP " + std::to_string(++runs_) + " ";
    host_.AwaitLog(mark);
  }

  rig::Board board_;
  rig::CameraBoard camera_{board_, "isp_frontend"};
  rig::VrnHost& host_ = camera_.host();
  rig::DebugClient debug_{host_};
  uint32_t harness_ = 0;
  unsigned runs_ = 0;
};

void Instructions(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructions("Instructions/dpc_buffer", "isp_frontend", [&] { bench.Buffer(); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}
BENCHMARK(Instructions)->Name("Instructions/dpc_buffer")->Iterations(1);

/// The filter's own share: its buffer processor and what that calls, without the test's steps.
void FilterInstructions(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructionsIn("Instructions/dpc_buffer_filter", "isp_frontend",
                                 "CDPCVelmo::BufferProcessor*", [&] { bench.Buffer(); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}
BENCHMARK(FilterInstructions)->Name("Instructions/dpc_buffer_filter")->Iterations(1);

}  // namespace
