// What the exposure schedule's per-update arithmetic costs the classic image, in its own
// instructions: the vertical-blank margin (at most 1,000, asked before every sensor write) and an
// insertion behind a full queue set (one rotation of 64 moves a queue; its instructions with
// them). The release build inlines the margin into its step, so it is counted there, the step's
// own few instructions with it.
#include <benchmark/benchmark.h>

#include "q6isp/tests/drivers/drv_test_board.h"
#include "q6isp/tests/q6isp_classic/q6isp_classic.h"
#include "q6isp/tests/support/camera_image_scenario.h"
#include "rig/bench/instructions.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"

namespace {

class Bench {
 public:
  Bench() {
    camera_.configuration().OnGo(test_support::kMsBESetupSource,
                                 [](const rig::camera::ConfigurationBlock::LatchedGo&) {});
    camera_.Boot();
    client_.AwaitReady();
    host_.AwaitLog(classic_test::kReady);
    steps_.FindHarness();
  }
  uint64_t Run(const char* step, uint64_t a, uint64_t b, uint64_t c) {
    return steps_.Run(step, a, b, c);
  }

 private:
  rig::Board board_;
  rig::CameraBoard camera_{board_, classic_test::kImageName};
  rig::VrnHost& host_ = camera_.host();
  rig::CameraClient client_{host_};
  rig::DebugClient debug_{host_};
  rig::camera::IspWindow& window_ = camera_.isp_window();
  rig::camera::PeerRegisters& peer_ = camera_.peer();
  rig::camera::PowerDomainUnit& pmu_ = camera_.power_domains();
  drv_test::HarnessSteps steps_{host_, debug_};
};

struct Case {
  const char* step;
  uint64_t a, b, c;
  const char* function;  ///< Where instructions are counted, with what it calls.
};

void Within(benchmark::State& state, const char* name, Case c) {
  Bench bench;
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn(name, classic_test::kImageName, c.function,
                                 [&] { (void)bench.Run(c.step, c.a, c.b, c.c); }));
  }
}

BENCHMARK_CAPTURE(Within, vblank_margin, "Within/vblank_margin",
                  {"qsmargin", 15'543, 100, 1, "*::Margin(*"})
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, update_unit_insert, "Within/update_unit_insert",
                  {"qsinsert", 64, 0, 0, "CImageCaptureAEMultiQ::UpdateUnitInsert(*"})
    ->Iterations(1);

}  // namespace
