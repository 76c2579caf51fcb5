// The ellipsoid fit on a full sample ring: 2,048 field samples from a sphere about a hard-iron
// offset, with the noise of the magnetometer, fitted from the sphere about their centre. The fit
// may take up to 100 iterations on "tza", the fusion's thread: the time of one iteration, and of
// a hundred, bound how long it holds that thread.
#include <cmath>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "zizov/motion/Shared/Motion/compass/TZCompassRecord.h"
#include "zizov/motion/Shared/Motion/compass/TZEllipsoidFit.h"

namespace {

std::vector<tz::Vector3> Samples() {
  std::mt19937 random(3);
  std::normal_distribution<float> normal;
  std::vector<tz::Vector3> samples;
  for (size_t i = 0; i < 2048; ++i) {
    tz::Vector3 u{normal(random), normal(random), normal(random)};
    u = tz::Normalized(u);
    samples.push_back({20 + 47.4f * u[0] + 0.05f * normal(random),
                       -15 + 47.4f * u[1] + 0.05f * normal(random),
                       30 + 47.4f * u[2] + 0.05f * normal(random)});
  }
  return samples;
}

void BM_EllipsoidFit(benchmark::State& state) {
  const std::vector<tz::Vector3> samples = Samples();
  const tz::CalibrationRecord start = tz::DefaultCalibration();
  size_t iterations = 0;
  for (auto _ : state) {
    const auto fit = tz::FitEllipsoid(samples, start);
    benchmark::DoNotOptimize(fit);
    iterations = fit ? fit->iterations : 0;
  }
  state.counters["iterations"] = static_cast<double>(iterations);
  if (iterations == 0) return state.SkipWithError("the fit failed");
  // The fit's iterations a second, inverted: seconds for one of them, and for a hundred.
  const auto seconds_each = benchmark::Counter::Flags(
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["s_per_fit_iteration"] = benchmark::Counter(double(iterations), seconds_each);
  state.counters["s_for_100_iterations"] = benchmark::Counter(iterations / 100.0, seconds_each);
}
BENCHMARK(BM_EllipsoidFit)->Unit(benchmark::kMicrosecond);

}  // namespace
