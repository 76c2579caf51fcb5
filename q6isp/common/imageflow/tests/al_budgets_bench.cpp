// What algorithm control's routing costs the graph test image, in its own native instructions: the
// graph's channel 0, set up and started as the channel controller does, with the frame history's
// double posting 25 frames a second and the video flow's double answering each with a carrier;
// the graph's algorithm control's buffer processor (the frame on in 1.6 with its back-end set-up,
// the carrier on in 0.4), averaged over 100 frames; and the calls to the heap's allocator that the
// same frames make anywhere in the image.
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
  GraphRig() {
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(graph_test::kReady);
    steps_.FindHarness();
    (void)Step("gbgstart");
    (void)Step("rgstream", kChannel, kFramesPerSecond | kStreamFrames << 32, 0);
    (void)Step("rgflow", kCarrierSlots, 0);
    (void)Step("gaup", kChannel);
    (void)Step("gbstart", kChannel);
    Frames(2);  // The first frame's input update is not a frame's routing.
  }
  uint64_t Step(const char* name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }
  void Frames(uint64_t count) { board_.RunFor(count * kFramePeriod); }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImageName};
  rig::camera::IspWindow window_{board_};
  rig::camera::PeerRegisters peer_{board_};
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
