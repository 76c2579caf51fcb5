// The exposure engine's per-frame costs on sensor S: metering with outlier clipping, the tile
// ranking of the largest grid, and a whole frame (statistics, update and result).
#include <benchmark/benchmark.h>

#include "q6isp/drivers/Algorithm/3A/Q8/tests/ae_engine_fixture.h"

namespace {

using namespace ae_test;

// Times three costs of the exposure engine: metering one prepared frame, ranking 512 tile values,
// and a whole step of the fixture's loop. The first two build their input before the timed loop,
// so setup isn't measured, while the third carries the loop's state from one step to the next.
// DoNotOptimize keeps the compiler from dropping results that nothing else reads.
void Metering(benchmark::State& state) {
  Loop loop;
  Engine& engine = loop.engine();
  Statistics stats;
  stats.Fill(28.0);
  for (uint32_t i = 0; i < 256; ++i) stats.SetTile(i, 20.0 + (i * 37) % 200);
  sMetaData meta{};
  sAEMetaData record{};
  record.preStatsGain = record.furtherGain = 256;
  record.analogGainFactor = 256;
  record.wbGainR = record.wbGainB = 16384;
  record.tileSumScale = 8192;
  AERecordSet(meta.exposure, record);
  engine.SetStats(&meta, &stats.Header(), nullptr, nullptr, 0);
  const uint32_t clip = 16;
  engine.SetOutlierClipCount(&clip);
  for (auto _ : state) {
    engine.EstimateCurrentBrightness();
    benchmark::DoNotOptimize(engine.GetSceneBrightness());
  }
}
BENCHMARK(Metering);

void RankWindows512(benchmark::State& state) {
  Engine engine("AEDev00", nullptr);
  engine.numTilesX = 32;
  engine.numTilesY = 16;
  uint32_t brightness[512];
  uint32_t ranks[512];
  // The odd factor shares no divisor with 1024, so all 512 values differ and come in scattered
  // order: 0, 751, 478.
  for (uint32_t i = 0; i < 512; ++i) brightness[i] = (i * 7919) % 1024;
  for (auto _ : state) {
    engine.RankWindows(brightness, ranks);
    benchmark::DoNotOptimize(ranks[0]);
  }
}
BENCHMARK(RankWindows512);

void Frame(benchmark::State& state) {
  Loop loop;
  for (auto _ : state) benchmark::DoNotOptimize(loop.Step());
  state.counters["engine_bytes"] = sizeof(CAEAFE);
}
BENCHMARK(Frame);

}  // namespace
