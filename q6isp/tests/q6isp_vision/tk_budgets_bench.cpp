// What the tracker costs the image, in its own native instructions: the pre- and post-processing
// of a frame between detector runs (search crops, score maps, loss test, refined peaks, old-object
// removal) and of a detector frame (suppression, association, exemplar crops) with ten tracked
// faces, counted while inside the harness step that calls the two entry points (the release
// build inlines them there) and divided by the objects; then how often those frames allocate.
#include <string>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/neural_engine_peer.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

constexpr char kImage[] = "q6isp_vision";
constexpr uint64_t kObjects = 10;

/// The vision image booted, with ten faces tracked: a detector frame and the frame after.
class TrackerRig {
 public:
  TrackerRig() {
    camera.Boot();
    client.AwaitReady();
    host.AwaitLog(vision_test::kReady);
    steps_.FindHarness();
    (void)Step("tkstart", kObjects);
    (void)Step("tkframe", 1);
    (void)Step("tkframe", 0);
  }
  uint64_t Step(const std::string& name, uint64_t a = 0) { return steps_.Run(name, a, 0, 0); }

  rig::Board board;
  rig::CameraBoard camera{board, vision_test::kImageName};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  rig::NeuralEnginePeer engine{camera, client};
  rig::DebugClient debug{host};

 private:
  drv_test::HarnessSteps steps_{host, debug};
};

/// The frames that lead to the measured one: frames between for a detector frame.
void Prepare(TrackerRig& rig, bool detector) {
  if (!detector) return;
  for (int frame = 0; frame < 3; ++frame) (void)rig.Step("tkframe", 0);
}

void PerObject(benchmark::State& state, const char* name, bool detector) {
  TrackerRig rig;
  Prepare(rig, detector);
  const auto frame = [&] { (void)rig.Step("tkframe", detector ? 1 : 0); };
  for (auto _ : state) {
    const uint64_t instructions = rig::CountInstructionsIn(name, kImage, "*TrackerFrame*", frame);
    state.counters["instructions_per_object"] = static_cast<double>(instructions) / kObjects;
  }
}
BENCHMARK_CAPTURE(PerObject, FrameBetween, "PerObject/FrameBetween", false)->Iterations(1);
BENCHMARK_CAPTURE(PerObject, DetectorFrame, "PerObject/DetectorFrame", true)->Iterations(1);

/// The image's calls to `callee` over the five frames of a detection interval.
void Allocations(benchmark::State& state, const char* name, const char* callee) {
  TrackerRig rig;
  for (auto _ : state) {
    state.counters["calls"] = static_cast<double>(rig::MeasureImage(name, kImage, callee, [&] {
                                                    for (int frame = 0; frame < 5; ++frame)
                                                      (void)rig.Step("tkframe", frame == 3 ? 1 : 0);
                                                  }).calls);
  }
}
BENCHMARK_CAPTURE(Allocations, New, "Allocations/New", "operator new")->Iterations(1);
BENCHMARK_CAPTURE(Allocations, Heap, "Allocations/Heap", "Heap::Allocate")->Iterations(1);

}  // namespace
