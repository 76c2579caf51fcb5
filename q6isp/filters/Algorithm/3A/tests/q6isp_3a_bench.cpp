// What the 3A test image and its models cost a frame natively: the statistics writer alone, and
// one lock-step frame of channel 0 through the exposure and white-balance filters (sensor,
// scene, writer, FRAME and its answer). The frame's counter "realtime" is how many times faster
// than the sensor's 30 frames a second the rig runs.
#include <chrono>

#include <benchmark/benchmark.h>

#include "q6isp/filters/Algorithm/3A/tests/lock_step_scene.h"

namespace {

using test3a::LockStepScene;
namespace scene = rig::camera::scene;

constexpr double kFrameSeconds = 1.0 / 30;

void StatisticsWriter(benchmark::State& state) {
  scene::Scene light;
  const scene::StatisticsWriter writer;
  const std::vector<scene::Rgb> rows(writer.setup().windowHeight, light.Pixel(757'421));
  uint32_t frame = 0;
  for (auto _ : state) benchmark::DoNotOptimize(writer.Write(rows, frame++));
  state.counters["realtime"] =
      benchmark::Counter(kFrameSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(StatisticsWriter)->Unit(benchmark::kMicrosecond);

void LockStepFrame(benchmark::State& state) {
  rig::Board board;
  LockStepScene rig(board);
  rig.Boot();
  for (auto _ : state) benchmark::DoNotOptimize(rig.Step(0));
  state.counters["realtime"] =
      benchmark::Counter(kFrameSeconds * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(LockStepFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

}  // namespace
