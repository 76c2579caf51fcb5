// What the motion package costs the image, in its own instructions: one motion message read,
// checked, decoded and given to the motion service and the consumers (the read pass of one
// sample, with a channel capturing), and one video-stabilisation frame at 30 fps, at rest and while
// the handset turns; and how much faster than real time a second of samples runs with the hub's
// model.
#include <chrono>
#include <cstdint>
#include <string_view>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/lens_motion/lens_motion_harness.h"
#include "rig/bench/instructions.h"
#include "rig/devices/aop/motion_world.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/hub_peer.h"
#include "rig/hosts/camera/link_doorbells.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using namespace std::chrono_literals;

constexpr char kImage[] = "lens_motion";
constexpr uint32_t kRingSize = 16 * 1024;

/// Board 174 with the image, the hub's model on the motion link and a channel capturing.
class MotionBench {
 public:
  /// `moving`: the handset turns on about a tilted axis and the hub sends every 5 ms throughout.
  void Start(bool moving = false) {
    camera.Boot();
    host.AwaitLog(lens_motion::kReady);
    steps.FindHarness();
    const uint32_t a = host.memory().Allocate(kRingSize), b = host.memory().Allocate(kRingSize);
    hub.CreateLink(rig::HubPeer::Link::kMotion,
                   {.to_camera = a, .from_camera = b, .size = kRingSize, .doorbell = 0x0D40'0020});
    Run("moring", uint64_t{kRingSize} << 8, uint64_t{a} << 32 | b,
        uint64_t{0x0D40'0020} << 32 | 0x5A);
    Run("mostart");
    if (moving) {
      world.Rest(100ms).Turn({0.3, 0.2, 1.0}, 300, 30);
    } else {
      world.Rest(10s);
    }
    for (int i = 0; i < 4; ++i) Sample();
    if (moving) hub.SendMotion(world, 5ms);
  }
  void Run(std::string_view step, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    (void)steps.Run(step, a, b, c);
  }
  void Sample() {
    hub.SendMotionSample(world);
    board.RunFor(5ms);
  }
  /// One second of samples every 5 ms, as scenario 1 sends them; the wall-clock seconds it took.
  double SampleSecond() {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 200; ++i) Sample();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  void VisFrame() {
    Run("movis");
    board.RunFor(33ms);
  }

 private:
  rig::Board board;
  rig::CameraBoard camera{board, kImage};
  rig::VrnHost& host = camera.host();
  rig::DebugClient debug{host};
  drv_test::HarnessSteps steps{host, debug};
  rig::LinkDoorbells doorbells{camera};
  rig::HubPeer hub{camera, doorbells};
  rig::MotionWorld world;
};

void MotionMessage(benchmark::State& state) {
  MotionBench bench;
  bench.Start();
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        "MotionMessage", kImage, "CMotionCaptureAOP::ProcessMotionData*", [&] { bench.Sample(); }));
  }
}
BENCHMARK(MotionMessage)->Iterations(1);

/// How much faster than real time the image and its models run the samples of scenario 1.
void MotionRealTime(benchmark::State& state) {
  MotionBench bench;
  bench.Start();
  for (auto _ : state) state.counters["times_real_time"] = 1.0 / bench.SampleSecond();
}
BENCHMARK(MotionRealTime)->Iterations(1);

void VisFrame(benchmark::State& state) {
  MotionBench bench;
  bench.Start();
  bench.Run("movisrst");
  bench.Run("movisset", 1);
  for (int i = 0; i < 3; ++i) bench.VisFrame();
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        "VisFrame", kImage, "CVisCtrlDrv::Process*", [&] { bench.VisFrame(); }));
  }
}
BENCHMARK(VisFrame)->Iterations(1);

/// A frame while the handset turns: the smoothing, the per-sample warps, the margin limiter and
/// every band's interpolated warp run.
void VisMovingFrame(benchmark::State& state) {
  MotionBench bench;
  bench.Start(true);
  bench.Run("movisrst");
  bench.Run("movisset", 1);
  for (int i = 0; i < 10; ++i) bench.VisFrame();
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        "VisMovingFrame", kImage, "CVisCtrlDrv::Process*", [&] { bench.VisFrame(); }));
  }
}
BENCHMARK(VisMovingFrame)->Iterations(1);

}  // namespace
