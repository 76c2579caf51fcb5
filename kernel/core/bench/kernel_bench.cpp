// The kernel's primitives on the native core. The targets: semaphore signal + wait in 50
// instructions, lock + unlock in 60, a 16-byte queue add + take in 150; a round trip between two
// threads in 500 ns, and at least 8 times faster than with POSIX semaphores.
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <semaphore.h>

#include "kernel/core/tests/wire/exercises.h"
#include "kernel/tests/test_board.h"
#include "rig/bench/instructions.h"

namespace {

using namespace std::chrono_literals;
using exercises::Exercise;
using ktest::Config;

struct BootedImage {
  explicit BootedImage(Config config = Config::kGpu) : image(board, config) { image.Boot(); }
  void Run(Exercise workload, uint64_t repeats) { image.Run(workload, repeats, 100s); }

  rig::Board board;
  ktest::TestBoard image;
};

void Instructions(benchmark::State& state, const char* name, Exercise workload) {
  constexpr uint64_t kRepeats = 200'000;
  BootedImage booted;
  booted.Run(workload, 1);
  uint64_t total = 0;
  for (auto _ : state)
    total = rig::CountInstructions(std::string("Instructions/") + name, "ktest_gpu",
                                   [&] { booted.Run(workload, kRepeats); });
  state.counters["instructions"] = static_cast<double>(total / kRepeats);
}

void Time(benchmark::State& state, Exercise workload, Config config = Config::kGpu) {
  constexpr uint64_t kBatch = 20'000;
  BootedImage booted(config);
  while (state.KeepRunningBatch(kBatch)) booted.Run(workload, kBatch);
}

void PosixRoundTrip(benchmark::State& state) {
  sem_t ping, pong;
  sem_init(&ping, 0, 0);
  sem_init(&pong, 0, 0);
  const std::jthread peer([&, rounds = state.max_iterations] {
    for (auto round = rounds; round > 0; --round) {
      sem_wait(&ping);
      sem_post(&pong);
    }
  });
  for (auto _ : state) {
    sem_post(&ping);
    sem_wait(&pong);
  }
}

void Ping(benchmark::State& state) {
  BootedImage booted;
  for (auto _ : state) booted.image.host().management().Ping();
}

void Burst(benchmark::State& state) {
  BootedImage booted;
  booted.Run(Exercise::kCountBursts, 0);
  rig::KernelHost& host = booted.image.host();
  for (auto _ : state) {
    for (uint32_t word = 0; word < exercises::kBurstLength; ++word)
      host.Send(exercises::kBurstEndpoint, word);
    host.Receive(exercises::kBurstEndpoint);
  }
}

BENCHMARK_CAPTURE(Instructions, signal_and_wait, "signal_and_wait", Exercise::kSignalAndWait)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, lock_and_unlock, "lock_and_unlock", Exercise::kLockAndUnlock)
    ->Iterations(1);
BENCHMARK_CAPTURE(Instructions, queue_add_and_take, "queue_add_and_take",
                  Exercise::kQueueAddAndTake)
    ->Iterations(1);

BENCHMARK_CAPTURE(Time, semaphore_round_trip, Exercise::kSemaphoreRoundTrip)->UseRealTime();
BENCHMARK_CAPTURE(Time, semaphore_round_trip_accounted, Exercise::kSemaphoreRoundTrip, Config::kAop)
    ->UseRealTime();
BENCHMARK(PosixRoundTrip)->Name("  reference: POSIX semaphores")->UseRealTime();
BENCHMARK_CAPTURE(Time, thread_switch, Exercise::kYield);
BENCHMARK_CAPTURE(Time, interrupt_to_work_loop, Exercise::kInterruptToWorkLoop);
BENCHMARK_CAPTURE(Time, malloc_past_128_holes, Exercise::kFragmentedMalloc);
BENCHMARK_CAPTURE(Time, timer_insert_behind_128, Exercise::kTimerInsert);
BENCHMARK_CAPTURE(Time, lock_release_with_128_waiters, Exercise::kContendedRelease);
BENCHMARK_CAPTURE(Time, idle_round_trip, Exercise::kIdleRoundTrip, Config::kAop);
BENCHMARK(Ping);
BENCHMARK(Burst)->Name("Burst of 1024 messages");

}  // namespace
