// What the lens controller's budgeted paths cost the lens-and-motion image, in its own native
// instructions: one evaluation of the supply-voltage model, one channel's control tick, and one
// frame's latch and host report of a channel.
#include <bit>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/lens_motion/lens_motion_harness.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

using namespace std::chrono_literals;

constexpr char kImage[] = "lens_motion";

struct LensRig {
  LensRig() {
    camera.Boot();
    camera.host().AwaitLog(lens_motion::kReady);
    steps.FindHarness();
    (void)Step("lcsetup", 0);
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps.Run(name, a, b, c);
  }

  rig::Board board;
  rig::CameraBoard camera{board, kImage};
  rig::DebugClient debug{camera.host()};
  drv_test::HarnessSteps steps{camera.host(), debug};
};

void SupplyVoltage(benchmark::State& state) {
  LensRig rig;
  (void)rig.Step("lcdvon", 1);
  int16_t current = 800;
  const auto evaluate = [&] {
    // A new current each time, so that the supply is told.
    current = static_cast<int16_t>(current + 16);
    (void)rig.Step("lcdveval", static_cast<uint16_t>(current), 0, std::bit_cast<uint32_t>(30.0F));
  };
  evaluate();
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn("SupplyVoltage", kImage, "*DynamicVoltage*", evaluate));
  }
}
BENCHMARK(SupplyVoltage)->Iterations(1);

void ControlTick(benchmark::State& state) {
  LensRig rig;
  (void)rig.Step("lcchan", 0, 1);
  const auto run = [&] { rig.board.RunFor(10ms); };
  run();
  for (auto _ : state) {
    // Ten ticks of one channel.
    state.counters["instructions"] =
        static_cast<double>(rig::CountInstructionsIn("ControlTick", kImage, "*TimerEvent*", run)) /
        10.0;
  }
}
BENCHMARK(ControlTick)->Iterations(1);

void FrameReport(benchmark::State& state) {
  LensRig rig;
  (void)rig.Step("lcmeta", 0, 49, 1);
  const auto frame = [&] { (void)rig.Step("lchost", 0, 4000, 268); };
  frame();
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn("FrameReport", kImage, "*HostRecordStep*", frame));
  }
}
BENCHMARK(FrameReport)->Iterations(1);

}  // namespace
