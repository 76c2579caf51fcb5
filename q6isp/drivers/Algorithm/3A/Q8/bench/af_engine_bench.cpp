// The focus engine's per-frame costs: one one-shot frame of a channel (Q8 scoring of 16 windows
// with the new statistics, the scan step and the exports), and the scan-end decision over the
// filter-bank histories of 256 scan positions.
#include <memory>

#include <benchmark/benchmark.h>

#include "q6isp/drivers/Algorithm/3A/Q8/tests/af_engine_fixture.h"

namespace {

using namespace af_test;

/// One one-shot frame of the channel, as the filter runs it.
[[gnu::noinline]] uint16_t OneShotFrame(ScanLoop& loop, wire::sCIspMetaDataSharedAF* host,
                                        wire::sCIspMetaDataSharedCBAFDebug* debug,
                                        sAFMetaData& result) {
  Engine& e = loop.engine();
  loop.Expose();
  e.SetStats(&loop.stats().Header(), nullptr);
  e.ComputeWeightedAFScore(host, &loop.frame(), true, debug, false, false);
  e.ProcessSingleAF(true, false, false, false, false, false, false, &loop.frame(), 0);
  e.GetMetaData(&result, host, false, false);
  e.GetScanHistoryMetaData(host);
  return result.position;
}

void EngineFrame(benchmark::State& state) {
  ScanLoop loop(142);
  Engine& e = loop.engine();
  e.AllocateAFHistoryBuffers(1);
  for (int w = 0; w < 16; ++w) {
    for (int c = 0; c < 5; ++c) {
      loop.stats().Window(w).channelSum[c] = 250000 + 1000 * c;
      loop.stats().Window(w).channelSquareSum[c] = 30000000ull + 100000 * c;
    }
  }
  auto host = std::make_unique<wire::sCIspMetaDataSharedAF>();
  auto debug = std::make_unique<wire::sCIspMetaDataSharedCBAFDebug>();
  sAFMetaData result{};
  for (auto _ : state) {
    if (!e.IsOneShotFocusInProcess()) e.SingleAF(false, true, false, false);
    loop.SetLens(OneShotFrame(loop, host.get(), debug.get(), result));
    benchmark::DoNotOptimize(result.position);
  }
  state.counters["engine_bytes"] = sizeof(CAFAFEQ8);
}
BENCHMARK(EngineFrame);

/// The tensor decision over 16 windows, ten banks and 256 positions; the edge check (adaptive
/// scans) fits every bank's curve, not only the best one's.
void ScanEndDecision256(benchmark::State& state) {
  const bool edgeCheck = state.range(0) != 0;
  auto e = std::make_unique<Engine>("AFDev00", nullptr);
  std::vector<std::vector<uint64_t>> banks(10);
  std::vector<uint16_t> positions(256);
  for (int p = 0; p < 256; ++p) positions[p] = static_cast<uint16_t>(p);
  sFilterBankMatrixAFScores scores{};
  for (int b = 0; b < 10; ++b) {
    for (int p = 0; p < 256; ++p) {
      for (int w = 0; w < 16; ++w) {
        banks[b].push_back(uint64_t(1e6 * (1.0 + (b + 1) * Sharpness(p, 100 + 5 * w))));
      }
    }
    scores.bank[b] = banks[b].data();
  }
  const uint8_t weights[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                               255, 255, 255, 255, 255, 255, 255, 255};
  MatrixFocusParameters p = e->matrixParameters;
  MatrixFocusDebug debug{};
  for (auto _ : state) {
    benchmark::DoNotOptimize(e->tensorFocusLensPosition(scores, 16, weights, 16, positions.data(),
                                                        256, p, &debug, edgeCheck, false));
  }
}
BENCHMARK(ScanEndDecision256)->Arg(0)->Arg(1);

}  // namespace
