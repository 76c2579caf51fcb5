// What the tone and shading filters cost a frame, in the image's own instructions: the tone-curve
// filter's frame (the curve engine and the exposure-ratio search), and the lens-shading filter's
// frame with its profiles reused and regenerated. Each count runs from the filter's frame
// processor taking the frame to its return; the harness's steps around it are not counted.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/tone_shading/tone_shading.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

class Image {
 public:
  Image() {
    camera_.Boot();
    host_.AwaitLog(tone_test::kReady);
    steps_.FindHarness();
  }
  uint64_t Step(const char* name, uint64_t a = 0, uint64_t b = 0, uint64_t c = 0) {
    return steps_.Run(name, a, b, c);
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, tone_test::kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

void ToneCurveFrame(benchmark::State& state) {
  Image image;
  (void)image.Step("tsStart", 1);
  (void)image.Step("tsTRes");
  (void)image.Step("tsTPar", 0 | (256ull << 16) | (256ull << 32), 260 | (256ull << 16));
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        "ToneCurveFrame", tone_test::kImageName, "CToneCurve::BufferProcessor*", [&] {
          (void)image.Step("tsTFrame", 5, 7, 40);
          (void)image.Step("tsTTake", 1000);
        }));
  }
}
BENCHMARK(ToneCurveFrame)->Iterations(1);

/// The shading filter set up as the round-trip scenario does, with one record received.
void ShadingReady(Image& image) {
  (void)image.Step("tsLCfg", 0);
  (void)image.Step("tsLCrop");
  (void)image.Step("tsLTake", 1000);
  (void)image.Step("tsLProp", 0x300, 256);
  (void)image.Step("tsLEn", 1);
  (void)image.Step("tsStart", 0);
}

void ShadingFrame(benchmark::State& state, bool regenerate, const char* name) {
  Image image;
  ShadingReady(image);
  if (!regenerate) {
    // The first frame after the start regenerates; the next ones reuse.
    (void)image.Step("tsLFrame", 1);
    (void)image.Step("tsLTake", 1000);
  }
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn(name, tone_test::kImageName, "CLSC::ProcessLSC*", [&] {
          (void)image.Step("tsLFrame", 2);
          (void)image.Step("tsLTake", 1000);
        }));
  }
}
BENCHMARK_CAPTURE(ShadingFrame, Reused, false, "ShadingFrame/Reused")->Iterations(1);
BENCHMARK_CAPTURE(ShadingFrame, Regenerated, true, "ShadingFrame/Regenerated")->Iterations(1);

}  // namespace
