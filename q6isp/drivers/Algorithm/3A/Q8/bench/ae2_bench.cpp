// What a flash frame's slow-sync evaluation costs natively: the brightness difference of a
// pre-flash frame on a 16 x 16 grid with slow sync allowed, its per-tile lux, the temporal hold
// and the decision with its two table splits. The budget is 1 % of a 33.3 ms frame.
#include <benchmark/benchmark.h>

#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/tests/ae_engine_fixture.h"

namespace {

class Probe : public CAEAFE {
 public:
  using CAEAFE::CAEAFE;
  using CAEAFE::flashMetering;
  using CAEAFE::flashOffRecord;
  using CAEAFE::preflashRecord;
  using CAEAFE::tileBrightness;
};

void SlowSyncOnAFlashFrame(benchmark::State& state) {
  Probe engine("AEDev00", nullptr);
  const q6isp::sEITParams s = ae_test::SensorS();
  engine.SetEITBoundaries(0, &s);
  engine.UpdateEITBoundaries(0);
  for (uint32_t type = 0; type < 15; ++type) engine.ExposureGainTableSet(0, type, 0, nullptr, 0);
  engine.flashOffRecord.update.EIT = 1'400'000;
  engine.flashOffRecord.binningGain = 256;
  engine.preflashRecord.update.EIT = 700'000;
  engine.preflashRecord.binningGain = 256;
  for (uint32_t r = 0; r < 16; ++r) {
    for (uint32_t c = 0; c < 16; ++c) {
      engine.flashMetering.flashOffTiles[r][c] = 20 + r + c;
      engine.tileBrightness[r][c] = 40 + 3 * (r ^ c);
    }
  }
  float flash = 0, integration = 0, centre = 0, target = 0, predicted = 0, factor = 0;
  int32_t gain = 0;
  bool decision = false;
  for (auto _ : state) {
    engine.GetSlowSyncParameters(1.0f, 200, 200, false, 0, 0, 0, 200'000, 2'000'000, 672'000,
                                 10'500'000, &flash, &integration, &gain, &decision, &centre,
                                 &target, &predicted, &factor);
    benchmark::DoNotOptimize(gain);
  }
}
BENCHMARK(SlowSyncOnAFlashFrame);

}  // namespace
