// What the focus test image and its models cost a frame natively, against the sensor's 30 frames
// a second (the counter "realtime"): the statistics block of a focus scene with its AF results
// alone, and one frame of channel 0 in lock step through the image (the block at the lens's
// mid-exposure position, the frame's metadata, the focus filters the image links and makes, the
// result applied to the lens) as the scenarios step it, with a one-shot scan running.
#include <chrono>

#include <benchmark/benchmark.h>

#include "q6isp/filters/Algorithm/AF/tests/focus_rig.h"

namespace {

using namespace std::chrono_literals;
constexpr double kFrameSeconds = 1.0 / 30;
constexpr auto kFrame = 33'333us;
constexpr auto kMidExposure = 5ms;

void Plane(focus_test::FocusRig& rig) {
  rig.focus.Add({.area = {0, 0, 1, 1}, .inFocus = 142, .contrast = 64, .meanLuma = 128});
}

void StatisticsBlock(benchmark::State& state) {
  rig::Board board;
  focus_test::FocusRig rig(board);
  Plane(rig);
  for (auto _ : state) benchmark::DoNotOptimize(rig.StatisticsBlock(kMidExposure));
  state.counters["realtime"] =
      benchmark::Counter(kFrameSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(StatisticsBlock)->Unit(benchmark::kMicrosecond);

void FocusLoopFrame(benchmark::State& state) {
  rig::Board board;
  focus_test::FocusRig rig(board);
  Plane(rig);
  rig.Boot();
  (void)rig.Step("afattach");
  state.counters["filters"] = static_cast<double>(rig.Step("mkfocus", 1));
  (void)rig.Step("oneshot", 0);
  uint32_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(rig.Frame(frame++, kMidExposure));
    board.RunFor(kFrame);
  }
  state.counters["realtime"] =
      benchmark::Counter(kFrameSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(FocusLoopFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
