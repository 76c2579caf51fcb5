// What the detection handle costs the vision test image a frame, in its own native instructions:
// the box decoder alone and the whole post-processing after the views are built (decoder, sort,
// gate, suppression, results, mapping, stamping), on an empty frame (only the coarsest objectness
// levels are read), on the tracking scenario's one face, and on the two worst frames: every
// objectness cell passing with every cell a face (the candidate array fills and the overflow gate
// ends the frame) or with every class rejected (every cell of every scale scored). Then whether a
// frame allocates.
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

using vision_test::kImageName;

class DetectionRig {
 public:
  DetectionRig() {
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(vision_test::kReady);
    steps_.FindHarness();
  }
  uint64_t Step(const char* name, uint64_t a = 0, uint64_t b = 0) {
    return steps_.Run(name, a, b, 0);
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::NeuralEnginePeer engine_{camera_, client_};
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

void Frame(benchmark::State& state, const char* name, uint64_t pattern, const char* function) {
  DetectionRig rig;
  (void)rig.Step("dtinit", pattern);
  const auto frame = [&] { (void)rig.Step("dtrun", 1280, 800); };
  frame();
  for (auto _ : state) {
    state.counters["instructions"] =
        static_cast<double>(rig::CountInstructionsIn(name, kImageName, function, frame));
  }
}

void Allocations(benchmark::State& state) {
  DetectionRig rig;
  (void)rig.Step("dtinit", 2);
  const auto frame = [&] { (void)rig.Step("dtrun", 1280, 800); };
  frame();
  for (auto _ : state) {
    const rig::ImageCost cost = rig::MeasureImage("Allocations", kImageName, "_vrnMalloc", frame);
    state.counters["allocations"] = static_cast<double>(cost.calls);
  }
}
BENCHMARK(Allocations)->Iterations(1);

constexpr char kDecoder[] = "*acDetBboxCoderDecodeAll*";
constexpr char kWhole[] = "*AcDetPostProcessMultiNetOutputs*";

BENCHMARK_CAPTURE(Frame, DecoderEmpty, "Frame/DecoderEmpty", 0, kDecoder)->Iterations(1);
BENCHMARK_CAPTURE(Frame, DecoderFace, "Frame/DecoderFace", 1, kDecoder)->Iterations(1);
BENCHMARK_CAPTURE(Frame, DecoderAllFaces, "Frame/DecoderAllFaces", 2, kDecoder)->Iterations(1);
BENCHMARK_CAPTURE(Frame, DecoderAllRejected, "Frame/DecoderAllRejected", 3, kDecoder)
    ->Iterations(1);
BENCHMARK_CAPTURE(Frame, WholeEmpty, "Frame/WholeEmpty", 0, kWhole)->Iterations(1);
BENCHMARK_CAPTURE(Frame, WholeFace, "Frame/WholeFace", 1, kWhole)->Iterations(1);
BENCHMARK_CAPTURE(Frame, WholeAllFaces, "Frame/WholeAllFaces", 2, kWhole)->Iterations(1);
BENCHMARK_CAPTURE(Frame, WholeAllRejected, "Frame/WholeAllRejected", 3, kWhole)->Iterations(1);

}  // namespace
