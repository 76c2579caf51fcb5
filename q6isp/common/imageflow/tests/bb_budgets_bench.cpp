// What the tunable manager costs the image, in its own native instructions and in wall time with
// the rig's models: a mode change of one pipe (the default image updated, the mode table read and
// written through the save list's first record: about 2.7k register and image accesses), a second
// load of the same mode (nothing to do), and ReLoadAllTunables (every static table, the DPE
// enables and both pipes' default table: about 4.4k accesses).
#include <chrono>

#include <benchmark/benchmark.h>

#include "q6isp/common/imageflow/tests/q6isp_graph.h"
#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/tests/drivers/drv_test_board.h"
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
    host_.AwaitLog(graph_test::kReady);
    steps_.FindHarness();
  }
  uint64_t Step(std::string_view name, uint64_t a = 0, uint64_t b = 0) {
    return steps_.Run(name, a, b, 0);
  }
  bool HasManager() { return Step("bbmanager") != 0; }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, graph_test::kImageName};
  // The models that the graph image's fixture adds to the board.
  rig::camera::IspWindow& isp_window_ = camera_.isp_window();
  rig::camera::PeerRegisters& peer_ = camera_.peer();
  rig::camera::PowerDomainUnit& pmu_ = camera_.power_domains();
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  drv_test::HarnessSteps steps_{host_, debug_};
};

/// Pipe 0 from the default mode to M2M and back, one change measured.
void ModeChange(benchmark::State& state) {
  Bench bench;
  if (!bench.HasManager()) return state.SkipWithError("no tunable manager in the image");
  (void)bench.Step("bbload", 0, 1);
  (void)bench.Step("bbload", 0, 0);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructions(
        "ModeChange", graph_test::kImageName, [&] { (void)bench.Step("bbload", 0, 1); }));
  }
}
BENCHMARK(ModeChange)->Iterations(1);

/// The same mode again on a loaded pipe: only the harness's step around it.
void SameMode(benchmark::State& state) {
  Bench bench;
  if (!bench.HasManager()) return state.SkipWithError("no tunable manager in the image");
  (void)bench.Step("bbload", 0, 1);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructions(
        "SameMode", graph_test::kImageName, [&] { (void)bench.Step("bbload", 0, 1); }));
  }
}
BENCHMARK(SameMode)->Iterations(1);

void ReLoadAll(benchmark::State& state) {
  Bench bench;
  if (!bench.HasManager()) return state.SkipWithError("no tunable manager in the image");
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructions(
        "ReLoadAll", graph_test::kImageName, [&] { (void)bench.Step("bbreload"); }));
  }
}
BENCHMARK(ReLoadAll)->Iterations(1);

/// Wall time of mode changes natively, the rig's models included: alternate two modes.
void ModeChangeTime(benchmark::State& state) {
  Bench bench;
  if (!bench.HasManager()) return state.SkipWithError("no tunable manager in the image");
  uint64_t mode = 0;
  for (auto _ : state) {
    mode = mode == 0 ? 1 : 0;
    (void)bench.Step("bbload", 0, mode);
  }
}
BENCHMARK(ModeChangeTime)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace
