// What the combined focus and stabiliser loop step costs the image per sample, in its own
// instructions: channel 0's lens control driver on an AD5844 with resonant stabiliser axes, the
// step run 1,000 times in the stabiliser's motion mode on the transfer last completed, counted
// inside `I2CEventApsOis` with all it calls in the image.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/lens_motion/lens_motion_harness.h"
#include "rig/bench/instructions.h"
#include "rig/devices/camera/chips/ad584x/ad584x_chip.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

constexpr uint64_t kSteps = 1000;

void LoopStep(benchmark::State& state, uint64_t mode, const char* name) {
  rig::Board board;
  rig::CameraBoard camera{board, "lens_motion"};
  rig::DebugClient debug{camera.host()};
  const rig::camera::Ad584xModule module{};
  rig::camera::Ad584xChip chip{board, rig::camera::kAD5844, false, module};
  chip.Attach(camera.i2c_bus(0));
  for (const auto axis : {rig::camera::Ad584xChip::Axis::kX, rig::camera::Ad584xChip::Axis::kY}) {
    chip.SetPlant(axis, {.f0Hz = 80, .q = 8, .gain = 1.0, .sagUmPerG = 0.0});
  }
  camera.Boot();
  camera.host().AwaitLog(lens_motion::kReady);
  drv_test::HarnessSteps steps{camera.host(), debug};
  steps.FindHarness();
  (void)steps.Run("stpdrv", 0, 0, 0);
  for (auto _ : state) {
    const uint64_t instructions =
        rig::CountInstructionsIn(name, "lens_motion", "CLensCtrlDrv::I2CEventApsOis*",
                                 [&] { (void)steps.Run("stploop", kSteps, mode, 0); });
    state.counters["instructions/sample"] = static_cast<double>(instructions) / kSteps;
  }
}

BENCHMARK_CAPTURE(LoopStep, Motion, 1, "LoopStep/Motion")->Iterations(1);
BENCHMARK_CAPTURE(LoopStep, Manual, 0, "LoopStep/Manual")->Iterations(1);

}  // namespace
