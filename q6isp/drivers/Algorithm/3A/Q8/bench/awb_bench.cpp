// What one frame of the white-balance engine costs natively: the automatic scheme on a steady
// light (trim, prior blend, histograms, centroid, projection, matrix, result and host section),
// and the engine's size.
#include <benchmark/benchmark.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEQ8.h"
#include "q6isp/drivers/Algorithm/3A/Q8/tests/awb_fixture.h"
#include "q6isp/wire/host_metadata_awb.h"

namespace {
using namespace q6isp;

void AutomaticFrame(benchmark::State& state) {
  CAWBAFEQ8 engine("AWBBRGBDev", nullptr);
  engine.SetScheme(kAWBSchemeAutomatic);
  engine.MinimalReset();
  awb_test::StatsFrame stats;
  stats.Light(awb_test::kWarm);
  auto meta = awb_test::Frame();
  sAWBMetaData record{};
  wire::sCIspMetaDataSharedAWB host{};
  for (auto _ : state) {
    engine.SetStats(stats.Block(), nullptr);
    engine.SetFlashStateForHistAWB(false, 0, 0, 0);
    engine.SetFrameRateForHistAWB(7680);
    engine.Process(meta.get());
    engine.GetMetaData(&record, &host);
    benchmark::DoNotOptimize(record);
  }
  state.counters["engine_bytes"] = sizeof(CAWBAFEQ8);
}
BENCHMARK(AutomaticFrame);

}  // namespace
