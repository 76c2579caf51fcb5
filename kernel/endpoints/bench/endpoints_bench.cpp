// What a message costs: a ping through the endpoint work loop, and a burst for an interrupt
// handler. The times include the rig; the instruction counts are the image's alone.
#include <benchmark/benchmark.h>

#include "kernel/tests/image/wire/endpoint_commands.h"
#include "kernel/tests/test_board.h"
#include "rig/bench/instructions.h"
#include "rig/board/failure.h"

namespace ktest {
namespace {

// Boots a fresh board and image for each benchmark run and drives it through one of two rounds, a
// ping or a burst of 1024 words. One function times repeated rounds and adds the virtual time per
// round; the other counts the instructions of a single round.
constexpr uint64_t kBurstSize = 1024;

class Bench {
 public:
  Bench() {
    image_.Boot();
    image_.Run(wire::EndpointCommand::kAttachSink, kBurstSize);
  }

  void Ping() { image_.host().management().Ping(); }

  void Burst() {
    for (uint64_t i = 0; i < kBurstSize; ++i) image_.host().Send(wire::kDataEndpoint, sent_++);
    // The count runs on across rounds: the second burst sends 1024 to 2047 and expects 2048 back.
    if (image_.host().Receive(wire::kDataEndpoint) != sent_) rig::Fail("the burst lost a word");
  }

  rig::Time now() const { return board_.now(); }

 private:
  rig::Board board_;
  TestBoard image_{board_, Config::kGpu};
  uint64_t sent_ = 0;
};

using Round = void (Bench::*)();

void Time(benchmark::State& state, Round round, uint64_t messages) {
  Bench bench;
  const rig::Time start = bench.now();
  for (auto _ : state) (bench.*round)();
  state.SetItemsProcessed(state.iterations() * messages);
  // Per round, not per message: a burst's figure covers 1024 words.
  state.counters["virtual_us"] = rig::InSeconds(bench.now() - start) * 1e6 / state.iterations();
}

void Instructions(benchmark::State& state, const char* name, Round round, uint64_t messages) {
  Bench bench;
  (bench.*round)();
  // The round above stays uncounted, so costs that only a first round has are left out.
  for (auto _ : state) {
    const uint64_t count = rig::CountInstructions(name, "ktest_gpu", [&] { (bench.*round)(); });
    state.counters["per_message"] = static_cast<double>(count) / messages;
  }
}

BENCHMARK_CAPTURE(Time, ping, &Bench::Ping, 1);
BENCHMARK_CAPTURE(Time, burst, &Bench::Burst, kBurstSize);
// The counter is overwritten rather than summed, so further iterations would add nothing.
BENCHMARK_CAPTURE(Instructions, ping, "Instructions/ping", &Bench::Ping, 1)->Iterations(1);
BENCHMARK_CAPTURE(Instructions, burst, "Instructions/burst", &Bench::Burst, kBurstSize)
    ->Iterations(1);

}  // namespace
}  // namespace ktest
