// One message into an inter-processor ring and out again. The target for 64 bytes is 100 ns.
#include <array>
#include <vector>

#include <benchmark/benchmark.h>

#include "vrn/link/MessageRing.h"

namespace {

void RingWriteRead(benchmark::State& state) {
  alignas(64) static std::array<std::byte, 16 * 1024> memory;
  vrn::MessageRing writer(memory);
  vrn::MessageRing reader(memory);
  writer.Initialize();
  std::vector<std::byte> payload(state.range(0));

  for (auto _ : state) {
    if (!writer.Write(payload, 0, 0) || !reader.Read(payload)) state.SkipWithError("message lost");
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(RingWriteRead)->Arg(64)->Arg(1024);

}  // namespace
