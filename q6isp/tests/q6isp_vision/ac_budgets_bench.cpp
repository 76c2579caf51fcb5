// What the AI-camera filter costs the image a frame, in its own native instructions, on the empty
// scene of the link scenario (2,560 x 1,600, 8-bit, window 8 of 1,280 x 800): a frame of the
// tracker alone, one with saliency, one with detection and saliency, each against the same time
// without a frame; and the heap that the filter's first start takes.
#include <chrono>

#include <benchmark/benchmark.h>

#include "q6isp/bench/image_footprint.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/camera/neural_engine_peer.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using namespace std::chrono_literals;

constexpr uint64_t kFirstFrame = 65531;

class Bench {
 public:
  explicit Bench(bool started = true) {
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(vision_test::kReady);
    steps_.FindHarness();
    (void)engine_.Endpoint(q6isp::wire::CISP_CMD_IPC_ENDPOINT_SET);
    (void)steps_.Run("prwin8", 1280, 800, 0);
    if (started) Start();
  }
  void Start() { (void)steps_.Run("acstart", 0, 0, 0); }
  /// The image's heap in use, as its own books count it.
  double HeapInUse() {
    return static_cast<double>(
        q6isp_bench::ImageFootprint(camera_, debug_).HeapStatistics().allocated);
  }
  /// A frame's time with no frame: what the image spends meanwhile without the filter.
  void Idle() {
    board_.RunFor(33ms);
    (void)steps_.Run("acrec", 0, 0, 0);
  }
  /// Posts frame `n`, runs until its record is out and takes it.
  void Frame(uint64_t n) {
    Prepare(n);
    Post();
  }
  /// The harness fills the frame's planes; that is not the filter's cost.
  void Prepare(uint64_t n) { (void)steps_.Run("acprep", n, 0, 0); }
  void Post() {
    (void)steps_.Run("acpost", 0, 0, 0);
    board_.RunFor(33ms);
    (void)steps_.Run("acrec", 0, 0, 0);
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

/// Frame `index` after set-up (0: the first, which sets the networks up and is not measured):
/// every instruction of the image while the frame goes through, the client's, the CV pipe's
/// engine and the idle loop's included, so an upper bound of the filter's own.
void EmptySceneFrame(benchmark::State& state, const char* name, uint64_t index) {
  Bench bench;
  for (uint64_t n = 0; n < index; ++n) bench.Frame(kFirstFrame + n);
  bench.Prepare(kFirstFrame + index);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructions(name, vision_test::kImageName, [&] { bench.Post(); }));
  }
}
/// The same time without a frame, to take from the frames' figures.
void IdleFrameTime(benchmark::State& state) {
  Bench bench;
  bench.Frame(kFirstFrame);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructions("IdleFrameTime", vision_test::kImageName, [&] { bench.Idle(); }));
  }
}
BENCHMARK(IdleFrameTime)->Iterations(1);

/// What the filter's first start and first frame add to the heap: its resources set up (tables,
/// containers, the CV pipe's operation, the networks' allocator) beside what the graph made it
/// with. The harness's frame is made ready first: its planes are the harness's.
void Heap(benchmark::State& state) {
  for (auto _ : state) {
    Bench bench(false);
    bench.Prepare(kFirstFrame);
    const double before = bench.HeapInUse();
    bench.Start();
    bench.Post();
    state.counters["heap"] = bench.HeapInUse() - before;
  }
}
BENCHMARK(Heap)->Iterations(1);

// Frame 65,532 runs the tracker alone, 65,533 saliency and the tracker, 65,536 detection too.
BENCHMARK_CAPTURE(EmptySceneFrame, TrackerOnly, "EmptySceneFrame/TrackerOnly", 1)->Iterations(1);
BENCHMARK_CAPTURE(EmptySceneFrame, Saliency, "EmptySceneFrame/Saliency", 2)->Iterations(1);
BENCHMARK_CAPTURE(EmptySceneFrame, DetectionAndSaliency, "EmptySceneFrame/DetectionAndSaliency", 5)
    ->Iterations(1);

}  // namespace
