// What one step of each position controller costs the image, in its own instructions: the step
// (its state-space products and, for the model-based members, their filters) counted inside the
// controller's `run` while the harness closes the loop on the board's plant for 1,000 steps.
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/lens_motion/lens_motion_harness.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

constexpr uint64_t kSteps = 1000;

void ControllerStep(benchmark::State& state, uint64_t version, const char* function,
                    const char* name) {
  rig::Board board;
  rig::CameraBoard camera{board, "lens_motion"};
  rig::DebugClient debug{camera.host()};
  camera.Boot();
  camera.host().AwaitLog(lens_motion::kReady);
  drv_test::HarnessSteps steps{camera.host(), debug};
  steps.FindHarness();
  for (auto _ : state) {
    const uint64_t instructions = rig::CountInstructionsIn(
        name, "lens_motion", function, [&] { (void)steps.Run("cmloop", version, kSteps, 0); });
    state.counters["instructions/step"] = static_cast<double>(instructions) / kSteps;
  }
}

BENCHMARK_CAPTURE(ControllerStep, v04, 4, "CApsFixedController<aps::ColumnStateSpace<4>*::run*",
                  "ControllerStep/v04")
    ->Iterations(1);
BENCHMARK_CAPTURE(ControllerStep, v01, 0, "CApsFixedController<aps::RowStateSpace<7>*::run*",
                  "ControllerStep/v01")
    ->Iterations(1);
BENCHMARK_CAPTURE(ControllerStep, Notch85Hz, 7,
                  "CApsControllerPositionStabilization85HzNotch150_190::run*",
                  "ControllerStep/Notch85Hz")
    ->Iterations(1);
BENCHMARK_CAPTURE(ControllerStep, K6W, 8, "CApsControllerPositionStabilizationK6W::run*",
                  "ControllerStep/K6W")
    ->Iterations(1);

}  // namespace
