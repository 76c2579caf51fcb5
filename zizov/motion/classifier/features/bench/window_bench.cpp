// One classifier window: the preprocessing of its four batches, then the extractors (twelve
// transforms) and the cadence analyser. A window covers 2.56 s of samples.
#include <cmath>

#include <benchmark/benchmark.h>

#include "zizov/motion/classifier/features/TZClassifierFeatures.h"

namespace tz::log {
uint32_t FormatOffset(const char*) { return 0; }
uint32_t* Begin(size_t, int) {
  static uint32_t words[16];
  return words;
}
void Commit(const char*) {}
}  // namespace tz::log

namespace {

void ClassifierWindow(benchmark::State& state) {
  tz::TZExtractorList list;
  static tz::TZClassifierFeatures features;
  features.start(list);
  uint64_t i = 0;
  auto batch = [&] {
    for (int n = 0; n < 32; ++n, ++i) {
      const float t = static_cast<float>(i) / 100;
      features.append(0.2f, -0.3f + 0.1f * std::sin(6.28f * t),
                      -0.93f + 0.25f * std::sin(12.6f * t), 10'000 * (i + 1));
    }
    return features.processBatch();
  };
  while (!batch()) {
  }
  for (auto _ : state) {
    while (!batch()) {
    }
    benchmark::DoNotOptimize(features.runWindow());
  }
  state.counters["real_time_factor"] = benchmark::Counter(
      2.56 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(ClassifierWindow);

}  // namespace
