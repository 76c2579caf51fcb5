// What algorithm control's routing costs the graph test image, in its own native instructions,
// averaged over 100 frames at 25 a second, each with the flow's carrier, through the filter's
// buffer processor (the frame on in 1.6 with its back-end set-up, the carrier on in 0.4):
//  - Routing: the stand-alone instance's channel 0, which has no defect-pixel filter;
//  - RoutingInGraph: the graph's own, on channel 0 set up and started as the channel controller
//    does, with the frame history's and video flow's doubles; the channel's defect-pixel filter
//    gets no statistics from these carriers, so its settings are computed on every frame;
// and the calls to the heap's allocator that the graph's frames make anywhere in the image.
#include <chrono>

#include <benchmark/benchmark.h>

#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/isp_window.h"
#include "rig/devices/camera/peer_registers.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using graph_test::kImageName;
constexpr uint64_t kFrames = 100;
constexpr uint64_t kChannel = 0;
constexpr uint64_t kFramesPerSecond = 25, kStreamFrames = 1'000'000;
constexpr auto kFramePeriod = std::chrono::milliseconds(40);
/// Carrier slots 0, 2 and 7 hold a reference.
constexpr uint64_t kCarrierSlots = 1u << 0 | 1u << 2 | 1u << 7;

class GraphRig {
 public:
  enum class Instance { kStandAlone, kGraph };
  explicit GraphRig(Instance instance) : instance_(instance) {
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(graph_test::kReady);
    steps_.FindHarness();
    if (instance_ == Instance::kGraph) {
      (void)Step("gbgstart");
      (void)Step("rgstream", kChannel, kFramesPerSecond | kStreamFrames << 32, 0);
      (void)Step("rgflow", kCarrierSlots, 0);
      (void)Step("gaup", kChannel);
      (void)Step("gbstart", kChannel);
    } else {
      (void)Step("alstart", kChannel);
    }
    Frames(2);  // The first frame's input update is not a frame's routing.
  }
  uint64_t Step(const char* name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  void Frames(uint64_t count) {
    if (instance_ == Instance::kGraph) {
      board_.RunFor(count * kFramePeriod);
      return;
    }
    for (uint64_t i = 0; i < count; ++i) {
      (void)Step("alframe", kChannel);
      board_.RunFor(kFramePeriod);
    }
  }

 private:
  const Instance instance_;
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImageName};
  rig::camera::IspWindow& window_ = camera_.isp_window();
  rig::camera::PeerRegisters& peer_ = camera_.peer();
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

void RoutingOn(benchmark::State& state, const char* label, GraphRig::Instance instance) {
  GraphRig rig(instance);
  const auto frames = [&] { rig.Frames(kFrames); };
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructionsIn(label, kImageName, "CAlgoControlQ8::BufferProcessor*", frames);
    state.counters["instructions/frame"] = static_cast<double>(instructions) / kFrames;
  }
}

void Routing(benchmark::State& state) {
  RoutingOn(state, "Routing", GraphRig::Instance::kStandAlone);
}
void RoutingInGraph(benchmark::State& state) {
  RoutingOn(state, "RoutingInGraph", GraphRig::Instance::kGraph);
}

void Allocation(benchmark::State& state) {
  GraphRig rig(GraphRig::Instance::kGraph);
  const auto frames = [&] { rig.Frames(kFrames); };
  for (auto _ : state) {
    const rig::ImageCost cost = rig::MeasureImage("Allocation", kImageName, "operator new", frames);
    state.counters["allocations/frame"] = static_cast<double>(cost.calls) / kFrames;
  }
}

BENCHMARK(Routing)->Iterations(1);
BENCHMARK(RoutingInGraph)->Iterations(1);
BENCHMARK(Allocation)->Iterations(1);

}  // namespace
