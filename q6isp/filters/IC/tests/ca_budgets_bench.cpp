// What the vertical-blank margin costs the bus controller's writes, in the image's own
// instructions: the costliest path (a sensor counting from the frame start, in the frame's
// readout), as often as the image's measured case asks. Budget: 1,000 a call.
#include <chrono>

#include <benchmark/benchmark.h>

#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"

namespace {

constexpr const char* kImage = "q6isp_ca_margin_image";
constexpr double kCalls = 16;  // The image's measured case.

void VBlankMargin(benchmark::State& state) {
  for (auto _ : state) {
    rig::Board board;
    rig::CameraBoard camera{board, kImage};
    const uint64_t instructions = rig::CountInstructionsIn(
        "VBlankMargin", kImage, "(anonymous namespace)::MeasuredMargins(*", [&] {
          camera.Boot();
          camera.host().AwaitLog("self-test done", std::chrono::seconds(10));
        });
    state.counters["instructions"] = static_cast<double>(instructions) / kCalls;
  }
}

BENCHMARK(VBlankMargin)->Iterations(1);

}  // namespace
