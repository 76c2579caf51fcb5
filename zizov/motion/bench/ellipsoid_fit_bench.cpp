// The ellipsoid fit on a full sample ring: 2,048 field samples from a sphere about a hard-iron
// offset, with the noise of the magnetometer, fitted from the sphere about their centre.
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
}
BENCHMARK(BM_EllipsoidFit)->Unit(benchmark::kMicrosecond);

}  // namespace
