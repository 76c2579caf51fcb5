// The power model's share of a sampling tick: the dynamic and leakage words of the estimator,
// at most three exponentials and two powers. `valgrind --tool=callgrind` on this program counts
// the instructions of one iteration against the tick's budget of 20,000.
#include <benchmark/benchmark.h>

#include "gpufw/power/power_model.h"

namespace {

void PowerModelWords(benchmark::State& state) {
  gpufw::PowerModelInputs in{.core_mv = 700,
                             .rail_mv = 800,
                             .threshold_mv = 750,
                             .leakage_weight = 1,
                             .rail_ratio = 1.5f,
                             .core_leakage = 1000,
                             .rail_leakage = 1000,
                             .temperature = 60,
                             .shift = 0};
  const gpufw::LeakageConstants& constants = gpufw::LeakageConstantsOf(1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(gpufw::PowerModelDynamicWord(in));
    benchmark::DoNotOptimize(gpufw::PowerModelLeakageWord(in, constants));
    in.temperature = in.temperature < 90 ? in.temperature + 0.5f : 40;
  }
}
BENCHMARK(PowerModelWords);

}  // namespace
