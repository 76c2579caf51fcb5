// The phase-detection scene and controller of one update in the focus test image's own
// instructions: a region of descriptor 0 measured whole (up to 128 tiles), its histograms,
// temporal filters and estimates, and the controller's decision.
#include <benchmark/benchmark.h>

#include "q6isp/filters/Algorithm/AF/tests/focus_rig.h"
#include "rig/bench/instructions.h"

namespace {

constexpr char kImage[] = "q6isp_focus";

void SceneAndController(benchmark::State& state) {
  rig::Board board;
  focus_test::FocusRig rig(board);
  rig.Boot();
  for (int k = 0; k < 3; ++k) (void)rig.Step("pdafscene", 128 + 120, 60);  // settled history
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructions(
        "SceneAndController", kImage, [&] { (void)rig.Step("pdafscene", 128 + 120, 60); }));
  }
}
BENCHMARK(SceneAndController)->Iterations(1);

}  // namespace
