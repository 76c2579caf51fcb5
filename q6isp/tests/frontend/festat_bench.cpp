// What one statistics frame costs the front-end image with the settings of the completion
// scenario (AE windows 0 and 1, AWB window 4, AF windows 0 and 1, histogram 0 off): the frame's
// programming, its seven completions through the configuration block, the statistics moved into
// the buffer and posted, counted in the image's own instructions and in its register accesses
// (the rig's loads and stores of device words); and the AF statistics set-up alone, tuned and
// default. Last, the interrupt path of a frame apart: the configuration block's ServiceRoutine,
// its handlers included, and each of the statistics filter's three handlers, with the number of
// calls that each figure divides into.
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

constexpr uint64_t Rect(uint64_t x, uint64_t y, uint64_t w, uint64_t h) {
  return x | y << 16 | w << 32 | h << 48;
}
constexpr uint64_t kEnable = 1, kAWB = 1 << 8, kAF = 2 << 8;

class Bench {
 public:
  Bench() {
    camera_.Boot();
    board_.RunFor(20ms);
    harness_ = debug_.Find(drv_test::kHarnessName)->handle;
    Step("fsnew", 0);
    Step("fsinsize", 1920, 1080);
    Step("fswin", 0, Rect(0, 0, 1920, 1080), kEnable);
    Step("fswin", 1, Rect(960, 540, 960, 540), kEnable);
    Step("fswin", 4, Rect(0, 0, 960, 540), kEnable | kAWB);
    Step("fswin", 0, Rect(100, 100, 400, 400), kEnable | kAF);
    Step("fswin", 1, Rect(600, 100, 400, 400), kEnable | kAF);
    Step("fscomp", 5, 0);
    Step("fsstart");
    Frame();
  }

  /// One frame from its arrival to its statistics on the outputs.
  void Frame() {
    Step("fsframe", ++frame_, 0, 1);
    board_.RunFor(2ms);
    Raise(37, 1u << 16 | 1u << 17 | 1u << 20);
    Raise(39, 1u << 0 | 1u << 1);
    Raise(33, 1u << 30);
    Raise(35, 1u << 26);
    Raise(56, 1u << 13);
    board_.RunFor(2ms);
    for (uint64_t output : {0, 1, 2}) Step("fsdrain", output);
  }
  /// The AF statistics set-up of a frame alone: 0 the default one, 1 the tuned one.
  void AFConfiguration(uint64_t mode) { Step("fsafcfg", mode, 256 | 256 << 16 | 256ull << 32); }

 private:
  void Raise(unsigned source, uint32_t bits) { camera_.configuration().Raise(source, bits); }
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
  uint64_t frame_ = 0;
};

void Instructions(benchmark::State& state) {
  Bench bench;
  for (auto _ : state) {
    const uint64_t instructions = rig::CountInstructions("Instructions/statistics_frame",
                                                         "isp_frontend", [&] { bench.Frame(); });
    state.counters["instructions"] = static_cast<double>(instructions);
  }
}
BENCHMARK(Instructions)->Name("Instructions/statistics_frame")->Iterations(1);

void Accesses(benchmark::State& state, const char* name, const char* callee) {
  Bench bench;
  for (auto _ : state) {
    const rig::ImageCost cost =
        rig::MeasureImage(name, "isp_frontend", callee, [&] { bench.Frame(); });
    state.counters["accesses"] = static_cast<double>(cost.calls);
  }
}
BENCHMARK_CAPTURE(Accesses, loads, "Accesses/loads", "LoadFor")->Iterations(1);
BENCHMARK_CAPTURE(Accesses, stores, "Accesses/stores", "StoreFor")->Iterations(1);

/// The tuned AF set-up, which a frame takes when its metadata asks for it, and the default one
/// that the frames above take.
void AFSetup(benchmark::State& state, const char* name, const char* callee, uint64_t mode) {
  Bench bench;
  for (auto _ : state) {
    const rig::ImageCost cost =
        rig::MeasureImage(name, "isp_frontend", callee, [&] { bench.AFConfiguration(mode); });
    state.counters["accesses"] = static_cast<double>(cost.calls);
  }
}
BENCHMARK_CAPTURE(AFSetup, tuned_loads, "AFSetup/tuned_loads", "LoadFor", 1)->Iterations(1);
BENCHMARK_CAPTURE(AFSetup, tuned_stores, "AFSetup/tuned_stores", "StoreFor", 1)->Iterations(1);
BENCHMARK_CAPTURE(AFSetup, default_loads, "AFSetup/default_loads", "LoadFor", 0)->Iterations(1);
BENCHMARK_CAPTURE(AFSetup, default_stores, "AFSetup/default_stores", "StoreFor", 0)->Iterations(1);

/// The instructions spent inside `function` during one frame.
void Within(benchmark::State& state, const char* name, const char* function) {
  Bench bench;
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn(name, "isp_frontend", function, [&] { bench.Frame(); }));
  }
}
/// How often the image calls the functions whose names contain `callee` during one frame.
void Calls(benchmark::State& state, const char* name, const char* callee) {
  Bench bench;
  for (auto _ : state) {
    const rig::ImageCost cost =
        rig::MeasureImage(name, "isp_frontend", callee, [&] { bench.Frame(); });
    state.counters["calls"] = static_cast<double>(cost.calls);
  }
}

// Budgets: ServiceRoutine 300 a call plus its handlers; each handler 200 a call.
BENCHMARK_CAPTURE(Within, service_routine, "Within/service_routine",
                  "*CConfigDrvQ8::ServiceRoutine*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, stat_event, "Within/stat_event", "*CFEStatQ8::ISRStatIRQ*")
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, stat_dma, "Within/stat_dma", "*CFEStatQ8::ISRStatDMAIRQ*")->Iterations(1);
BENCHMARK_CAPTURE(Within, stat_pipe, "Within/stat_pipe", "*CFEStatQ8::ISRPipeIRQ*")->Iterations(1);
BENCHMARK_CAPTURE(Calls, service_routine, "Calls/service_routine", "CConfigDrvQ8::ServiceRoutine")
    ->Iterations(1);
BENCHMARK_CAPTURE(Calls, stat_event, "Calls/stat_event", "CFEStatQ8::ISRStatIRQ")->Iterations(1);
BENCHMARK_CAPTURE(Calls, stat_dma, "Calls/stat_dma", "CFEStatQ8::ISRStatDMAIRQ")->Iterations(1);
BENCHMARK_CAPTURE(Calls, stat_pipe, "Calls/stat_pipe", "CFEStatQ8::ISRPipeIRQ")->Iterations(1);

}  // namespace
