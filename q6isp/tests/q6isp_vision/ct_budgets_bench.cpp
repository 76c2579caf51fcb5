// What the saliency and attribute nodes cost the image a frame, in its own native instructions:
// the saliency node's post-processing of the salient block (map, box search, final map), the
// attribute node's pre- and post-processing of one face, and a channel's frame through the
// container with both and the tracker. The search's start box comes from the
// labelling on the first frame and from the previous box on later ones: both are measured. The
// counts are of the harness steps that make these calls (the release build inlines the entry
// points into them), with the clearing of the frame's result that the filter would do too.
#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_vision/q6isp_vision.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

class Bench {
 public:
  Bench() {
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(vision_test::kReady);
    steps_.FindHarness();
  }
  uint64_t Step(const char* name, uint64_t a = 0) { return steps_.Run(name, a, 0, 0); }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, vision_test::kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

void Saliency(benchmark::State& state, const char* name, bool first) {
  Bench bench;
  (void)bench.Step("ctsal", first ? 0 : 1);  // The node made, and for a later frame a first one.
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        name, vision_test::kImageName, "*RunSaliency*", [&] { (void)bench.Step("ctsal", 1); }));
  }
}
BENCHMARK_CAPTURE(Saliency, FirstFrame, "Saliency/FirstFrame", true)->Iterations(1);
BENCHMARK_CAPTURE(Saliency, LaterFrame, "Saliency/LaterFrame", false)->Iterations(1);

void Attributes(benchmark::State& state) {
  Bench bench;
  (void)bench.Step("ctattr");
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn("Attributes", vision_test::kImageName, "*RunAttributes*",
                                 [&] { (void)bench.Step("ctattr"); }));
  }
}
BENCHMARK(Attributes)->Iterations(1);

/// A channel's frame through the container: the saliency frame through the detection handle, a
/// tracked frame without objects, one face's attributes.
void ChannelFrame(benchmark::State& state) {
  Bench bench;
  (void)bench.Step("ctchan");
  (void)bench.Step("ctframe");
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn("ChannelFrame", vision_test::kImageName, "*RunChannelFrame*",
                                 [&] { (void)bench.Step("ctframe"); }));
  }
}
BENCHMARK(ChannelFrame)->Iterations(1);

}  // namespace
