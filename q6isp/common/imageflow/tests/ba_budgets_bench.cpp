// What the board configuration costs the graph test image on the frame path, in its own
// instructions: one frame's calls of a channel into the configurator and the resource manager
// (the step that makes them, with what it calls), in the fixed assignment and in a session, and
// whether they allocate.
#include <benchmark/benchmark.h>

#include "q6isp/common/imageflow/tests/ba_steps.h"
#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using namespace graph_test::board_steps;

constexpr char kStepFunction[] = "*FramePathCalls*";
/// The firmware heap's allocator, behind operator new and malloc.
constexpr char kAllocator[] = "_vrnMalloc";

class Bench {
 public:
  explicit Bench(bool session) {
    camera_.Boot();
    host_.AwaitLog(graph_test::kReady);
    steps_.FindHarness();
    if (session) {
      (void)steps_.Run("basessn", session_word::kCount.of(2) | session_word::kMask.of(0x03),
                       10'240'000'000, 3'200'000'000);
    }
    Frame();
  }
  void Frame() { (void)steps_.Run("baframe", 1, 0, 0); }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, graph_test::kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::DebugClient debug_{host_};
  // The models that the graph fixture adds to the board.
  rig::camera::IspWindow& isp_window_ = camera_.isp_window();
  rig::camera::PeerRegisters& peer_ = camera_.peer();
  rig::camera::PowerDomainUnit& pmu_ = camera_.power_domains();
  drv_test::HarnessSteps steps_{host_, debug_};
};

void FramePath(benchmark::State& state, const char* name, bool session) {
  Bench bench(session);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        name, graph_test::kImageName, kStepFunction, [&] { bench.Frame(); }));
  }
}

void Allocations(benchmark::State& state, const char* name, bool session) {
  Bench bench(session);
  for (auto _ : state) {
    state.counters["allocations"] = static_cast<double>(
        rig::MeasureImage(name, graph_test::kImageName, kAllocator, [&] { bench.Frame(); }).calls);
  }
}

BENCHMARK_CAPTURE(FramePath, fixed, "FramePath/fixed", false)->Iterations(1);
BENCHMARK_CAPTURE(FramePath, session, "FramePath/session", true)->Iterations(1);
BENCHMARK_CAPTURE(Allocations, session, "Allocations/session", true)->Iterations(1);

}  // namespace
