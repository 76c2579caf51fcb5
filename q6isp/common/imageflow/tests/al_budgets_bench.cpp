// What algorithm control's routing costs the graph test image, in its own native instructions: a
// channel's frames at 25 a second, each with the flow's carrier, through the filter's buffer
// processor (the frame on in 1.6 and the carrier on in 0.4), averaged over 100 frames; and the
// calls to the heap's allocator that the same frames make anywhere in the image.
#include <chrono>

#include <benchmark/benchmark.h>

#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using graph_test::kImageName;
constexpr uint64_t kFrames = 100;
constexpr uint64_t kChannel = 0;

class GraphRig {
 public:
  GraphRig() {
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(graph_test::kReady);
    steps_.FindHarness();
    (void)Step("alstart", kChannel);
    Frames(2);  // The first frame's input update is not a frame's routing.
  }
  uint64_t Step(const char* name, uint64_t a = 0) { return steps_.Run(name, a, 0, 0); }
  void Frames(uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
      (void)Step("alframe", kChannel);
      board_.RunFor(std::chrono::milliseconds(40));
    }
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

void Routing(benchmark::State& state) {
  GraphRig rig;
  const auto frames = [&] { rig.Frames(kFrames); };
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructionsIn("Routing", kImageName, "CAlgoControlQ8::BufferProcessor*", frames);
    state.counters["instructions/frame"] = static_cast<double>(instructions) / kFrames;
  }
}

void Allocation(benchmark::State& state) {
  GraphRig rig;
  const auto frames = [&] { rig.Frames(kFrames); };
  for (auto _ : state) {
    const rig::ImageCost cost = rig::MeasureImage("Allocation", kImageName, "operator new", frames);
    state.counters["allocations/frame"] = static_cast<double>(cost.calls) / kFrames;
  }
}

BENCHMARK(Routing)->Iterations(1);
BENCHMARK(Allocation)->Iterations(1);

}  // namespace
