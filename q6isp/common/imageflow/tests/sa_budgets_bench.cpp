// What the camera services cost the graph test image on the frame path, in its own instructions:
// a motion look-up with its interpolation over a full readable window (1,003 records), a noise
// table from the cache and computed afresh, a decimation decision, a DMA entry reserved in a
// frame's metadata, and a mean focus position over a window of lens moves; each counted inside
// the step that makes the call (the release build inlines some services into it), with what it
// calls. Then whether the frame path's calls allocate.
#include <benchmark/benchmark.h>

#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/common/imageflow/tests/sa_steps.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

namespace word = graph_test::services_word;

/// The firmware heap's allocator, behind operator new and malloc.
constexpr char kAllocator[] = "_vrnMalloc";
/// A time between records 500 and 501 of a full window.
constexpr uint64_t kMidWindow = word::kTicksApart * 600 + 1'234;

class Bench {
 public:
  Bench() {
    camera_.Boot();
    host_.AwaitLog(graph_test::kReady);
    steps_.FindHarness();
    (void)steps_.Run("samotion", 0, 1100, 0);  // More than the window: 1,003 readable.
    (void)steps_.Run("sanmodel", 0, 0, 0);
    (void)steps_.Run("sanoise", 384, 1, 0);
    (void)steps_.Run("sadecset", 6, 0b0101, 8);
    (void)steps_.Run("salens", 12, 0, 0);
  }
  uint64_t Run(const char* step, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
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
  const char* function;  ///< The step that calls the service, where instructions are counted.
  bool freshB = false;   ///< b is a frame or key not asked before.
};

void Within(benchmark::State& state, const char* name, Case c) {
  Bench bench;
  uint64_t fresh = 1000;
  for (auto _ : state) {
    state.counters["instructions"] =
        static_cast<double>(rig::CountInstructionsIn(name, graph_test::kImageName, c.function, [&] {
          (void)bench.Run(c.step, c.a, c.freshB ? fresh++ : c.b, c.c);
        }));
  }
}

void Allocations(benchmark::State& state, const char* name) {
  Bench bench;
  for (auto _ : state) {
    state.counters["allocations"] =
        static_cast<double>(rig::MeasureImage(name, graph_test::kImageName, kAllocator, [&] {
                              (void)bench.Run("sagrav", kMidWindow, 0, 0);
                              (void)bench.Run("saquat", kMidWindow, 0, 3);
                              (void)bench.Run("sanoise", 384, 1);
                              (void)bench.Run("sadecim", 6, 100, 256);
                              (void)bench.Run("sadma", 0, 1);
                              (void)bench.Run("sazmean", 1'000'000, 1'100'000);
                            }).calls);
  }
}

BENCHMARK_CAPTURE(Within, gravity, "Within/gravity", {"sagrav", kMidWindow, 0, 0, "*::Gravity(*"})
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, attitude, "Within/attitude",
                  {"saquat", kMidWindow, 0, 3, "*::Attitude(*"})
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, noise_hit, "Within/noise_hit", {"sanoise", 384, 1, 0, "*::NoiseTable(*"})
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, noise_miss, "Within/noise_miss",
                  {"sanoise", 384, 0, 0, "*::NoiseTable(*", true})
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, decimation, "Within/decimation",
                  {"sadecim", 6, 0, 256, "*::Decimation(*", true})
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, dma_entry, "Within/dma_entry", {"sadma", 0, 1, 0, "*::DmaEntry(*"})
    ->Iterations(1);
// An exposure over three records of the lens's moves, and one over eleven.
BENCHMARK_CAPTURE(Within, average_z, "Within/average_z",
                  {"sazmean", 1'010'000, 1'030'000, 0, "*::LensMean(*"})
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, average_z_long, "Within/average_z_long",
                  {"sazmean", 1'000'000, 1'130'000, 0, "*::LensMean(*"})
    ->Iterations(1);
BENCHMARK_CAPTURE(Allocations, frame_path, "Allocations/frame_path")->Iterations(1);

}  // namespace
