// What the exposure schedule's per-update arithmetic costs the classic image, in its own
// instructions: the vertical-blank margin (at most 1,000, asked before every sensor write) and an
// insertion behind a full queue set (one rotation of 64 moves a queue; its instructions with
// them).
#include <benchmark/benchmark.h>

#include "q6isp/tests/q6isp_classic/classic_rig.h"
#include "rig/bench/instructions.h"

namespace {

class Bench : public classic_test::ClassicScenario {
 public:
  Bench() { Boot(); }
  uint64_t Run(const char* step, uint64_t a, uint64_t b, uint64_t c) { return Step(step, a, b, c); }
  void TestBody() override {}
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
                  {"qsmargin", 15'543, 100, 1, "q6isp::ic_exposure::VBlankMarginUs(*"})
    ->Iterations(1);
BENCHMARK_CAPTURE(Within, update_unit_insert, "Within/update_unit_insert",
                  {"qsinsert", 64, 0, 0, "CImageCaptureAEMultiQ::UpdateUnitInsert(*"})
    ->Iterations(1);

}  // namespace
