// What the processing-window service costs the graph test image per frame, in its own
// instructions: a per-frame write of every window, a look-up of the oldest frame that the ring
// holds (the longest search), and a rectangle mapped from the back end's output to the raw frame
// with a held frame's record. The write is counted inside the service's function; the release
// build inlines the other two into the steps that call them, so they are counted there. Then
// whether those calls allocate.
#include <benchmark/benchmark.h>

#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/common/imageflow/tests/sb_steps.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

constexpr uint64_t kChannel = 0;
/// Frames 1 to 40 written: the ring of 32 holds 9 to 40.
constexpr uint64_t kFrames = 40, kOldestHeld = 9;
constexpr uint64_t kBackEndToRaw = 6 | 0 << 8;
/// The firmware heap's allocator, behind operator new and malloc.
constexpr char kAllocator[] = "_vrnMalloc";

class Bench {
 public:
  Bench() {
    camera_.Boot();
    host_.AwaitLog(graph_test::kReady);
    steps_.FindHarness();
    (void)steps_.Run("sbwin", kChannel, 0, 0);
    for (uint64_t f = 1; f <= kFrames; ++f) (void)steps_.Run("sbframe", kChannel, f, 0);
  }
  uint64_t Run(const char* step, uint64_t a, uint64_t b, uint64_t c) {
    return steps_.Run(step, a, b, c);
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, graph_test::kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

struct Case {
  const char* step;
  uint64_t a, b, c;
  const char* function;  ///< Where instructions are counted, with what it calls.
};

void Within(benchmark::State& state, const char* name, Case c) {
  Bench bench;
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        name, graph_test::kImageName, c.function, [&] { (void)bench.Run(c.step, c.a, c.b, c.c); }));
  }
}

void Allocations(benchmark::State& state, const char* name) {
  Bench bench;
  for (auto _ : state) {
    state.counters["allocations"] =
        static_cast<double>(rig::MeasureImage(name, graph_test::kImageName, kAllocator, [&] {
                              (void)bench.Run("sbframe", kChannel, kFrames + 1, 0);
                              (void)bench.Run("sbsize", kChannel, PW_SIZE_BES, kOldestHeld);
                              (void)bench.Run("sbmap", kChannel | 20 << 16, kBackEndToRaw,
                                              graph_test::sb::PackRect(300, 150, 600, 450));
                            }).calls);
  }
}

BENCHMARK_CAPTURE(Within, proc_window_set, "Within/proc_window_set",
                  {"sbframe", kChannel, kFrames + 1, 0, "CProcWindowService::ProcWindowSet(*"})
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, lookup, "Within/lookup",
                  {"sbsize", kChannel, PW_SIZE_BES, kOldestHeld, "graph_test::*::OutputSize(*"})
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, map_absolute_rect, "Within/map_absolute_rect",
                  {"sbmap", kChannel | 20 << 16, kBackEndToRaw,
                   graph_test::sb::PackRect(300, 150, 600, 450), "graph_test::*::Map(*"})
    ->Iterations(1);
BENCHMARK_CAPTURE(Allocations, frame_path, "Allocations/frame_path")->Iterations(1);

}  // namespace
