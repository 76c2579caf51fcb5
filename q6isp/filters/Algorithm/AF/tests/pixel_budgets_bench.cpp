// What one pixel-engine update of a 128-tile chunk (16 x 8 tiles of 96 x 96 pixels, kind 1: 36,864
// phase samples) costs the image, in its own native instructions (there is no AArch64 counter
// here): the whole pass with the cell finalisation, scalar and 8-lane, without and with the focus
// map. The set-up and the records' encoding are left out: only Process_x1 and what it calls count.
#include <benchmark/benchmark.h>

#include "q6isp/filters/Algorithm/AF/tests/focus_rig.h"
#include "rig/bench/instructions.h"

namespace {

constexpr char kImage[] = "q6isp_focus";

void Update(benchmark::State& state, const char* name, uint64_t vector, uint64_t focusMap) {
  rig::Board board;
  focus_test::FocusRig rig(board);
  rig.Boot();
  const auto pass = [&] { (void)rig.Step("pxpass", vector, focusMap); };
  pass();
  for (auto _ : state) {
    state.counters["instructions"] =
        static_cast<double>(rig::CountInstructionsIn(name, kImage, "*Process_x1*", pass));
  }
}

BENCHMARK_CAPTURE(Update, ChunkScalar, "Update/ChunkScalar", 0, 0)->Iterations(1);
BENCHMARK_CAPTURE(Update, ChunkVector, "Update/ChunkVector", 1, 0)->Iterations(1);
BENCHMARK_CAPTURE(Update, ChunkScalarFocusMap, "Update/ChunkScalarFocusMap", 0, 1)->Iterations(1);
BENCHMARK_CAPTURE(Update, ChunkVectorFocusMap, "Update/ChunkVectorFocusMap", 1, 1)->Iterations(1);

}  // namespace
