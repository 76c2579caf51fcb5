// What the GPU image spends on its two hot paths: a compute job from the host's kick to its stamp,
// with the dependency graph nearly empty and with live rows waiting in it, and one tick of the
// power manager. The times include the rig; the instruction counts are the image's alone.
//
// The live rows are those of channels whose work waits on a stamp that never comes: all 128 rows
// of the graph are in use, the producer's included.
//
// The power tick is measured with the GPU at its top state. The host's caps and the controllers'
// limits are lifted there: left at 0 they gate the GPU off, and a period would then be a duty
// cycle's power-down and power-up, with the job stopped and bound again, rather than one tick.
#include <benchmark/benchmark.h>

#include "rig/bench/instructions.h"
#include "rig/board/failure.h"
#include "rig/hosts/gpu/gpu_board.h"
#include "rig/hosts/gpu/gpu_work.h"
#include "rig/hosts/gpu/power_profile.h"

namespace {

using namespace std::chrono_literals;

constexpr const char* kImage = "gpufw_a";
/// Stamp rows: the job's channel, the producer that never runs, and the rows kept waiting on it.
constexpr uint32_t kJobStamp = 0, kNeverStamp = 1, kFirstWaiting = 2, kRows = 128;
/// The profile's top performance state, in hundredths of a state.
constexpr uint32_t kTopLimit = 100 * rig::gpu_profile::kStates;

/// The host lets the GPU run at its top state: both caps and every controller's limit there, and
/// the utilisation controller's demand fixed at it. The controllers still take their steps.
void LiftLimits(rig::GpuBoard& gpu) {
  gpufw::wire::GpuPowerRecord& power = gpu.health().power();
  for (gpufw::wire::GfxControllerBlock* block :
       {&power.host_run, &power.thermal, &power.power_limit})
    block->limit = kTopLimit;
  power.power_limit.fixed_limit = kTopLimit;
  gpufw::wire::GfxControlRecord& control = gpu.driver().control();
  control.host_cap_a = kTopLimit;
  control.host_cap_b = kTopLimit;
  control.utilisation_fixed = kTopLimit;
}

class Bench {
 public:
  explicit Bench(bool power_managed) {
    if (power_managed) {
      gpu_.health().UseProfile();
      LiftLimits(gpu_);
    }
    gpu_.Boot();
    gpu_.driver().SendInit();
    gpu_.driver().AwaitReady();
    channel_ = &work_.AddChannel(2, 0, kJobStamp);
  }

  /// Fills the graph: every other row waits on a stamp that never comes.
  void LiveRows() {
    for (uint32_t stamp = kFirstWaiting; stamp < kRows; ++stamp) {
      rig::GpuWork::Channel& waiting = work_.AddChannel(2, 1, stamp);
      work_.Push(waiting, work_.Barrier(waiting, 1, kNeverStamp, 1, false));
      work_.Push(waiting, work_.Compute(waiting, {.value = 1, .work_us = 1}));
      work_.Kick(waiting);
    }
    board_.RunFor(10ms);
  }

  void KickToStamp() {
    const uint32_t value = ++jobs_;
    work_.Push(*channel_, work_.Compute(*channel_, {.value = value, .work_us = 1}));
    work_.Kick(*channel_);
    board_.RunUntil([&] { return work_.Stamp(kJobStamp) == value; }, rig::kReplyLimit, "the stamp");
    work_.ReadEvents();
  }

  /// The GPU is powered up and kept busy by a job that outlasts the measurement.
  void PowerUp() {
    work_.Push(*channel_, work_.Compute(*channel_, {.value = ++jobs_, .work_us = 1'000'000'000}));
    work_.Kick(*channel_);
    board_.RunFor(2ms);
  }
  /// One period, in which the GPU stays up: a power cycle in it would be counted as the tick.
  void Tick() {
    const gpufw::wire::GpuPowerRecord& power = gpu_.health().power();
    const uint64_t before = power.current_tick;
    const uint32_t power_ups = power.power_ups;
    board_.RunFor(std::chrono::milliseconds(rig::gpu_profile::kPeriodMs));
    if (power.current_tick == before) rig::Fail("no power tick in a period");
    if (power.power_ups != power_ups || power.current_state == 0)
      rig::Fail("the GPU went down in a period of full load");
  }

  rig::Time now() const { return board_.now(); }

 private:
  rig::Board board_;
  rig::GpuBoard gpu_{board_, kImage};
  rig::GpuWork work_{gpu_};
  rig::GpuWork::Channel* channel_ = nullptr;
  uint32_t jobs_ = 0;
};

void Prepare(Bench& bench, int64_t scenario) {
  if (scenario == 1) bench.LiveRows();
  if (scenario == 2) bench.PowerUp();
}

void Round(Bench& bench, int64_t scenario) {
  if (scenario == 2) {
    bench.Tick();
  } else {
    bench.KickToStamp();
  }
}

/// Argument: 0 a job, 1 a job with live rows, 2 a power tick.
void Time(benchmark::State& state) {
  Bench bench(state.range(0) == 2);
  Prepare(bench, state.range(0));
  const rig::Time start = bench.now();
  for (auto _ : state) Round(bench, state.range(0));
  state.counters["virtual_us"] = rig::InSeconds(bench.now() - start) * 1e6 / state.iterations();
}

void Instructions(benchmark::State& state, const char* name) {
  Bench bench(state.range(0) == 2);
  Prepare(bench, state.range(0));
  Round(bench, state.range(0));
  for (auto _ : state) {
    const uint64_t count =
        rig::CountInstructions(name, kImage, [&] { Round(bench, state.range(0)); });
    state.counters["instructions"] = static_cast<double>(count);
  }
}

// Every job takes new records from the host's work arena, so the rounds are few.
BENCHMARK(Time)->Arg(0)->Arg(1)->Iterations(200);
BENCHMARK(Time)->Arg(2)->Iterations(20);
BENCHMARK_CAPTURE(Instructions, job, "Instructions/job/0")->Arg(0)->Iterations(1);
BENCHMARK_CAPTURE(Instructions, live_rows, "Instructions/live_rows/1")->Arg(1)->Iterations(1);
BENCHMARK_CAPTURE(Instructions, power_tick, "Instructions/power_tick/2")->Arg(2)->Iterations(1);

}  // namespace
