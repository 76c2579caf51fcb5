// What the 3A test image and its models cost a frame natively: the statistics writer alone, and
// one lock-step frame of channel 0 through the exposure and white-balance filters (sensor,
// scene, writer, FRAME and its answer). The frame's counter "realtime" is how many times faster
// than the sensor's 30 frames a second the rig runs. The instructions of one exposure command (its
// post, the filter's dispatch and its handler) are counted in the image, with the test
// controller's SETTER around them.
#include <chrono>

#include <benchmark/benchmark.h>

#include "q6isp/filters/Algorithm/3A/ae_commands.h"
#include "q6isp/filters/Algorithm/3A/tests/lock_step_scene.h"
#include "rig/bench/instructions.h"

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

// The white-balance engine's share of one steady frame of the automatic scheme (trim, prior
// blend, histograms, centroid, projection, step limit, matrix): budget 200,000 instructions.
void WhiteBalanceFrame(benchmark::State& state) {
  constexpr uint32_t kWhiteBalanceOnly = 2;
  constexpr uint32_t kSchemeSet = 31;
  rig::Board board;
  LockStepScene rig(board);
  rig.Boot();
  rig.scene_.DivisorSet(test3a::board::kWhiteBalanceDivisor);
  rig.scene_.LightSet({test3a::board::kWarmLight.red, test3a::board::kWarmLight.blue});
  rig.Setter(test3a::Filter::kAWBBRGB, kSchemeSet, 0, {1});
  for (int frame = 0; frame < 40; ++frame) rig.Step(0, kWhiteBalanceOnly);
  for (auto _ : state) {
    state.counters["instructions"] = static_cast<double>(
        rig::CountInstructionsIn("Instructions/white_balance_frame", "q6isp_3a_test_image",
                                 "*CAWBAFEQ8::Process*", [&] { rig.Step(0, kWhiteBalanceOnly); }));
  }
}
BENCHMARK(WhiteBalanceFrame)->Name("Instructions/white_balance_frame")->Iterations(1);

/// A hundred SETTERs, after a first that warms the path, counted in the image: a getter of "AE"
/// on channel 0 (the command's post, the filter's dispatch and its handler, inside the test
/// controller's request), and a request that the controller serves alone (the configurator's
/// masks). Their difference is the command's own cost.
void CommandInstructions(benchmark::State& state, const char* name, test3a::SetterKind kind) {
  constexpr int kCommands = 100;
  rig::Board board;
  test3a::LockStepHost host(board);
  host.Boot();
  const auto request = [&] {
    static_cast<void>(host.Setter(test3a::Filter::kAE, kAEExposureBiasGet, 0, {}, 1, kind));
  };
  request();
  for (auto _ : state) {
    const uint64_t instructions = rig::CountInstructions(name, "q6isp_3a_test_image", [&] {
      for (int i = 0; i < kCommands; ++i) request();
    });
    state.counters["instructions"] = static_cast<double>(instructions) / kCommands;
  }
}
BENCHMARK_CAPTURE(CommandInstructions, getter, "CommandInstructions/getter",
                  test3a::SetterKind::kCommand)
    ->Iterations(1);
BENCHMARK_CAPTURE(CommandInstructions, controller_alone, "CommandInstructions/controller_alone",
                  test3a::SetterKind::kMasks)
    ->Iterations(1);

}  // namespace
