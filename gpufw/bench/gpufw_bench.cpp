// What the GPU image spends on its two hot paths: a compute job from the host's kick to its stamp,
// with the dependency graph nearly empty and with live rows waiting in it, and one tick of the
// power manager. The times include the rig; the instruction counts are the image's alone.
//
// The live rows are those of channels whose work waits on a stamp that never comes: all 128 rows
// of the graph are in use, the producer's included.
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

class Bench {
 public:
  explicit Bench(bool power_managed) {
    if (power_managed) gpu_.health().UseProfile();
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
  void Tick() {
    const uint64_t before = gpu_.health().power().current_tick;
    board_.RunFor(std::chrono::milliseconds(rig::gpu_profile::kPeriodMs));
    if (gpu_.health().power().current_tick == before) rig::Fail("no power tick in a period");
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
