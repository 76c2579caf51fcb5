// What a live frame costs the frame history, in the image's own instructions: the harness's frame
// (its record written and posted) through the filter to "ChronelOut" and its collection, with
// the history off, and with a three-deep history that stores the frame and evicts the oldest.
// The harness's work is counted too in the whole-frame figures, an upper bound; the filter's own
// figures count its input processor and what that calls.
#include <benchmark/benchmark.h>

#include "q6isp/filters/Chronel/chronel_records.h"
#include "q6isp/tests/tone_shading/cx_rig.h"
#include "q6isp/tests/tone_shading/tone_shading_rig.h"
#include "rig/bench/instructions.h"

namespace {

class LiveFrames {
 public:
  explicit LiveFrames(uint16_t depth) {
    rig_.Boot();
    if (depth != 0)
      (void)rig_.Step("cxcmd", static_cast<uint64_t>(eChronelCmd::DepthSet), depth, 2);
  }
  void Frame() {
    (void)rig_.Step("cxframe", number_++, chronel_test::frame_flag::kStore);
    (void)rig_.Step("cxout", 0);
    (void)rig_.Step("cxsink");
  }

 private:
  rig::Board board_;
  tone_test::ToneShadingRig rig_{board_};
  uint32_t number_ = 1;
};

/// The whole frame with the harness's steps, an upper bound.
void LiveFrame(benchmark::State& state, uint16_t depth, const char* name) {
  LiveFrames frames(depth);
  for (int i = 0; i < 4; ++i) frames.Frame();  // A full history, so every frame evicts one.
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructions(name, tone_test::kImageName, [&] { frames.Frame(); }));
  }
}

/// The filter's own work on the frame: its input processor and what it calls (budget 10,000).
void FilterFrame(benchmark::State& state, uint16_t depth, const char* name) {
  LiveFrames frames(depth);
  for (int i = 0; i < 4; ++i) frames.Frame();
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(rig::CountInstructionsIn(
        name, tone_test::kImageName, "CChronelQ5::BufferProcessor*", [&] { frames.Frame(); }));
  }
}

BENCHMARK_CAPTURE(LiveFrame, HistoryOff, 0, "LiveFrame/HistoryOff")->Iterations(1);
BENCHMARK_CAPTURE(LiveFrame, ThreeDeep, 3, "LiveFrame/ThreeDeep")->Iterations(1);
BENCHMARK_CAPTURE(FilterFrame, HistoryOff, 0, "FilterFrame/HistoryOff")->Iterations(1);
BENCHMARK_CAPTURE(FilterFrame, ThreeDeep, 3, "FilterFrame/ThreeDeep")->Iterations(1);

}  // namespace
