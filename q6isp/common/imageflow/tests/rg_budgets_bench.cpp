// How fast the graph test image runs on the rig, models and doubles included: virtual seconds of a
// 30-frame-a-second stream through the frame-history and flow doubles' bench (the frames routed on,
// their carriers taken back every 100 ms), against the real seconds they take.
#include <chrono>

#include <benchmark/benchmark.h>

#include "q6isp/common/imageflow/tests/graph_steps.h"
#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/tests/drivers/drv_test_board.h"
#include "rig/devices/camera/isp_window.h"
#include "rig/devices/camera/peer_registers.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using namespace std::chrono_literals;

constexpr int kVirtualSeconds = 10;
constexpr uint64_t kFramesPerSecond = 30;

class Bench {
 public:
  Bench() {
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(graph_test::kReady);
    steps_.FindHarness();
    (void)steps_.Run("rgdmake", 0, 0, 0);
    const uint64_t frames = kFramesPerSecond * kVirtualSeconds;
    (void)steps_.Run("rgdstart", kFramesPerSecond | frames << 32, 0, 0);
  }
  void Run() {
    for (int tick = 0; tick < kVirtualSeconds * 10; ++tick) {
      board_.RunFor(100ms);
      (void)steps_.Run("rgdroute", 8, 0, 0);
      (void)steps_.Run("rgdcarr", 0, 0, 0);
    }
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, graph_test::kImageName};
  rig::camera::IspWindow& window_ = camera_.isp_window();
  rig::camera::PeerRegisters& peer_ = camera_.peer();
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

/// Virtual over real time: at least 20 for the graph's scenarios.
void StreamThroughTheDoubles(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Bench bench;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    bench.Run();
    const std::chrono::duration<double> real = std::chrono::steady_clock::now() - start;
    state.counters["virtual_over_real"] = kVirtualSeconds / real.count();
  }
}
BENCHMARK(StreamThroughTheDoubles)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
