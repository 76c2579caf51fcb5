// What the AI camera costs the image with a face to follow and describe (channel 3, 2,560 x 1,600,
// 16-bit pyramid, window 8 of 1,280 x 800, the attribute network on): a frame of the tracker and
// attributes, one with the detector and saliency too, and the detector's worst frame, where every
// cell of every objectness level passes and is scored; each against the same time without a
// frame. And how much faster than real time the ten frames of the tracked face run here, the
// peer and the models included.
#include <chrono>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "q6isp/tests/q6isp_vision/s2_outputs.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/neural_engine_peer.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kChannel = 3, kWidePyramid = 1, kFrames = 10;
constexpr auto kFrameTime = 33ms;

class Bench {
 public:
  /// `detector` is the detection network's canned output.
  explicit Bench(std::vector<std::byte> detector) {
    engine_.SetOutput(9, std::move(detector));
    engine_.SetOutput(13, s2_test::SaliencyOutput());
    engine_.SetOutput(12, s2_test::AttributeOutput());
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(vision_test::kReady);
    steps_.FindHarness();
    (void)engine_.Endpoint(q6isp::wire::CISP_CMD_IPC_ENDPOINT_SET);
    (void)steps_.Run("prwin8", 1280, 800, 0);
    (void)steps_.Run("acstart", kChannel, 0, 0);
    (void)steps_.Run("acprop", kChannel, 0x1B14, 1);
  }
  void Idle() {
    board_.RunFor(kFrameTime);
    (void)steps_.Run("acrec", kChannel, 0, 0);
  }
  void Frame(uint64_t n) {
    Prepare(n);
    Post();
  }
  /// The harness fills the frame's planes; that is not the filter's cost.
  void Prepare(uint64_t n) { (void)steps_.Run("acprep", n, kWidePyramid, 0); }
  void Post() {
    (void)steps_.Run("acpost", kChannel, 0, 0);
    board_.RunFor(kFrameTime);
    (void)steps_.Run("acrec", kChannel, 0, 0);
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, vision_test::kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::NeuralEnginePeer engine_{camera_, client_};
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

/// Every objectness value, class logit and box value 0: every cell passes every level, its seven
/// class values are scored, and none is likely enough to be kept.
std::vector<std::byte> EveryCellPasses() {
  return std::vector<std::byte>(s2_test::detector::kOutputSize, std::byte{0});
}

/// Frame `index` (0 sets the networks up and is not measured).
void FaceFrame(benchmark::State& state, const char* name, uint64_t index, bool worst) {
  Bench bench(worst ? EveryCellPasses() : s2_test::DetectorOutput());
  for (uint64_t n = 0; n < index; ++n) bench.Frame(n);
  bench.Prepare(index);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructions(name, vision_test::kImageName, [&] { bench.Post(); }));
  }
}
void FaceIdleFrameTime(benchmark::State& state) {
  Bench bench(s2_test::DetectorOutput());
  bench.Frame(0);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructions(
        "FaceIdleFrameTime", vision_test::kImageName, [&] { bench.Idle(); }));
  }
}
BENCHMARK(FaceIdleFrameTime)->Iterations(1);

// Frame 1 runs the tracker and the attribute network, frame 10 the detector and saliency too.
BENCHMARK_CAPTURE(FaceFrame, TrackerAndAttributes, "FaceFrame/TrackerAndAttributes", 1, false)
    ->Iterations(1);
BENCHMARK_CAPTURE(FaceFrame, DetectionSaliencyAndAttributes,
                  "FaceFrame/DetectionSaliencyAndAttributes", 10, false)
    ->Iterations(1);
BENCHMARK_CAPTURE(FaceFrame, EveryCellPasses, "FaceFrame/EveryCellPasses", 5, true)->Iterations(1);

/// Ten frames of the tracked face with attributes, from the first (set-up included): virtual time
/// over the time they take here.
void FasterThanRealTime(benchmark::State& state) {
  Bench bench(s2_test::DetectorOutput());
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t n = 0; n < kFrames; ++n) bench.Frame(n);
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    const std::chrono::duration<double> virtualTime = kFrames * kFrameTime;
    state.counters["times_real_time"] = virtualTime / wall;
  }
}
BENCHMARK(FasterThanRealTime)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
