// Writes into the hub's record rings: a 48-byte record into a full ring, which drops its oldest
// as a sample queue does, and a write taken out again by its reader.
#include <array>
#include <cstddef>

#include <benchmark/benchmark.h>

#include "zizov/SPU/service/CircularBuffer.h"

namespace {

constexpr uint32_t kRecord = 48, kRecords = 256;

void OverwritingWrite(benchmark::State& state) {
  alignas(8) static std::array<std::byte, kRecord * kRecords> storage;
  CircularBuffer ring(storage, kRecord);
  std::array<std::byte, kRecord> record{};
  for (uint32_t i = 0; i < kRecords; ++i) (void)ring.write(record.data(), true);
  for (auto _ : state) {
    record[0] = static_cast<std::byte>(state.iterations());
    benchmark::DoNotOptimize(ring.write(record.data(), true));
  }
}
BENCHMARK(OverwritingWrite);

void WriteAndRead(benchmark::State& state) {
  alignas(8) static std::array<std::byte, kRecord * kRecords> storage;
  CircularBuffer ring(storage, kRecord);
  std::array<std::byte, kRecord> in{}, out{};
  for (auto _ : state) {
    if (ring.write(in.data(), false) == nullptr) return state.SkipWithError("the ring is full");
    ring.read(out.data());
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(WriteAndRead);

}  // namespace
