// What the focus half of lens control costs the image a control sample, in its own instructions:
// a step of a focus move (the step timer's expiry handled and the next sub-step planned, sampled
// and started) and one position-system sample in the measuring and open-loop run modes.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/lens_motion/lens_motion_harness.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

constexpr uint64_t kSamples = 1000;

struct Image {
  rig::Board board;
  rig::CameraBoard camera{board, "lens_motion"};
  rig::DebugClient debug{camera.host()};
  drv_test::HarnessSteps steps{camera.host(), debug};
  Image() {
    camera.Boot();
    camera.host().AwaitLog(lens_motion::kReady);
    steps.FindHarness();
    (void)steps.Run("fcsetup", 0, 0, 0);
  }
};

void FocusMoveStep(benchmark::State& state) {
  Image image;
  for (auto _ : state) {
    // A two-code move: three sub-steps after the first and the arrival, four expiries.
    (void)image.steps.Run("fcmove", 1, 498, 0);
    const uint64_t instructions =
        rig::CountInstructionsIn("FocusMoveStep", "lens_motion", "*FSMFocusMovementDone*", [&] {
          for (int k = 0; k < 4; ++k) (void)image.steps.Run("fcpump", 0, 0, 0);
        });
    state.counters["instructions/step"] = static_cast<double>(instructions) / 4;
  }
}
BENCHMARK(FocusMoveStep)->Iterations(1);

void ApsSample(benchmark::State& state, uint64_t mode, const char* name) {
  Image image;
  for (auto _ : state) {
    const uint64_t instructions = rig::CountInstructionsIn(name, "lens_motion", "*RunAps*", [&] {
      (void)image.steps.Run("fcaps", kSamples, mode, 0);
    });
    state.counters["instructions/sample"] = static_cast<double>(instructions) / kSamples;
  }
}
BENCHMARK_CAPTURE(ApsSample, measure, 0, "ApsSample/measure")->Iterations(1);
BENCHMARK_CAPTURE(ApsSample, openLoop, 6, "ApsSample/openLoop")->Iterations(1);

}  // namespace
