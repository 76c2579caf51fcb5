// What one register access to a model costs on each core, beside the least that it could cost.
// The targets are 30 ns natively and 5 us trapped, on an idle machine.
#include <atomic>
#include <thread>

#include <benchmark/benchmark.h>

#include "hal/tests/probe_board.h"

namespace {

using namespace std::chrono_literals;

void RegisterAccess(benchmark::State& state, rig::CoreKind core_kind) {
  constexpr uint64_t kBatch = 10'000;
  rig::Board board({.core_kind = core_kind});
  probe::ProbeBoard probe(board);
  probe.Start(probe::Job::kReadForever);
  board.RunFor(1ms);

  uint64_t due = probe.reads();
  while (state.KeepRunningBatch(kBatch)) {
    due += kBatch;
    board.RunUntil([&] { return probe.reads() >= due; }, 1s, "a batch of reads");
  }
}

class Constant final : public rig::Device {
  uint64_t Read(uint64_t, unsigned) override { return 0; }
  void Write(uint64_t, unsigned, uint64_t) override {}
};

void VirtualCall(benchmark::State& state) {
  Constant constant;
  rig::Device* device = &constant;
  for (auto _ : state) {
    benchmark::DoNotOptimize(device);
    benchmark::DoNotOptimize(device->Read(0, sizeof(uint32_t)));
  }
}

/// Two threads that poll one cache line and hand it to and fro.
void SharedMemoryRoundTrip(benchmark::State& state) {
  std::atomic<bool> asked = false;
  const std::jthread answerer([&](const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      if (asked) asked = false;
    }
  });
  for (auto _ : state) {
    asked = true;
    while (asked) continue;
  }
}

BENCHMARK_CAPTURE(RegisterAccess, native, rig::CoreKind::kNative)->UseRealTime();
BENCHMARK(VirtualCall)->Name("  floor: a virtual call")->UseRealTime();
BENCHMARK_CAPTURE(RegisterAccess, trapped, rig::CoreKind::kEmulated)->UseRealTime();
BENCHMARK(SharedMemoryRoundTrip)->Name("  floor: a shared-memory round trip")->UseRealTime();

}  // namespace
