// The plant identification's estimates on the exact step response of a resonance sampled every
// millisecond, against the resonance itself and against FFTW's transform of the same impulse
// response; and what becomes of a step that shows no resonance.
#include "q6isp/drivers/LensCtrlDrv/tilvar_plant_estimate.h"

#include <cmath>
#include <vector>

#include <fftw3.h>
#include <gtest/gtest.h>

namespace {

using tilvar_plant::kSamples;

/// Positions (1/256 µm) of a unit-gain resonance f0, Q from rest at `start` after a step of
/// `step`: y(t) = 1 - e^(-ζωt) (cos ωd t + ζ/β sin ωd t), sampled at t = i ms and truncated.
std::vector<int32_t> StepResponse(double f0, double q, int32_t start, int32_t step) {
  const double w = 2 * M_PI * f0;
  const double zeta = 0.5 / q;
  const double beta = std::sqrt(1 - zeta * zeta);
  std::vector<int32_t> samples(kSamples);
  samples[0] = start;
  for (int i = 1; i < kSamples; ++i) {
    const double t = i * 0.001;
    const double y = 1 - std::exp(-zeta * w * t) *
                             (std::cos(w * beta * t) + zeta / beta * std::sin(w * beta * t));
    samples[i] = start + static_cast<int32_t>(step * y);
  }
  return samples;
}

struct Case {
  double f0, q;
};

class PlantEstimate : public testing::TestWithParam<Case> {};

TEST_P(PlantEstimate, FindsTheResonanceAndItsBinsAreFftwsTransform) {
  const Case c = GetParam();
  const std::vector<int32_t> x = StepResponse(c.f0, c.q, 0, 12800);
  const int32_t final = tilvar_plant::TruncatedMean(&x[369], 32);
  const tilvar_plant::Estimate time = tilvar_plant::TimeDomainEstimate(x.data(), x[0], final);
  EXPECT_NEAR(time.f, c.f0, 0.1 * c.f0);
  EXPECT_NEAR(time.q, c.q, 0.25 * c.q);
  tilvar_plant::Spectrum spectrum{};
  const tilvar_plant::Estimate refined =
      tilvar_plant::RefineInFrequency(x.data(), x[0], final, time, spectrum);
  // Re crosses 0 where the phase, less the sampling's half-sample lag, is a quarter turn: a
  // little above f0 (by f0 ωT / 4Q, about 1.25 Hz at 80 Hz, Q 8) and slightly below Q.
  const double lag = c.f0 * (2 * M_PI * c.f0 * 0.001) / (4 * c.q);
  EXPECT_NEAR(refined.f, c.f0 + lag, 0.25);
  EXPECT_NEAR(refined.q, c.q, 0.08 * c.q);

  // FFTW's forward transform of 4096 points [0, h[0..397], 0, ...].
  std::vector<double> input(tilvar_plant::kTransform, 0.0);
  for (int n = 0; n < tilvar_plant::kImpulse; ++n) input[n + 1] = spectrum.h[n];
  std::vector<fftw_complex> output(tilvar_plant::kTransform / 2 + 1);
  fftw_plan plan =
      fftw_plan_dft_r2c_1d(tilvar_plant::kTransform, input.data(), output.data(), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  double largest = 0;
  for (int m = 0; m < tilvar_plant::kBins; ++m) {
    const int bin = spectrum.firstBin + m;
    largest = std::max(largest, std::hypot(output[bin][0], output[bin][1]));
  }
  for (int m = 0; m < tilvar_plant::kBins; ++m) {
    const int bin = spectrum.firstBin + m;
    EXPECT_NEAR(spectrum.re[m], output[bin][0], 1e-4 * largest) << bin;
    EXPECT_NEAR(spectrum.im[m], output[bin][1], 1e-4 * largest) << bin;
  }
}

INSTANTIATE_TEST_SUITE_P(Resonances, PlantEstimate,
                         testing::Values(Case{80, 8}, Case{60, 5}, Case{100, 12}, Case{72, 20}));

TEST(PlantEstimate, AStillActuatorGivesNoNumberAndFailsBoth) {
  const std::vector<int32_t> still(kSamples, 512);
  tilvar_plant::Estimate e = tilvar_plant::TimeDomainEstimate(still.data(), 512, 512);
  EXPECT_FALSE(std::isfinite(e.f) && std::isfinite(e.q));
  tilvar_plant::Spectrum spectrum{};
  e = tilvar_plant::RefineInFrequency(still.data(), 512, 512, e, spectrum);
  EXPECT_EQ(tilvar_plant::Sanitise(e), 0x0Cu);
  EXPECT_EQ(e.f, 0.0f);
  EXPECT_EQ(e.q, 0.0f);
}

TEST(PlantEstimate, ALensStillRisingAtTheEndOfTheSearchGivesNoNumberAndFailsBoth) {
  // A lag of 10 ms, no overshoot: entries 0-63 only rise, so both "peaks" are entry 63 and the
  // overshoots are negative; no frequency to look about in the transform.
  std::vector<int32_t> rising(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    rising[i] = static_cast<int32_t>(12800 * (1 - std::exp(-i / 10.0)));
  }
  const int32_t final = tilvar_plant::TruncatedMean(&rising[369], 32);
  tilvar_plant::Estimate e = tilvar_plant::TimeDomainEstimate(rising.data(), rising[0], final);
  tilvar_plant::Spectrum spectrum{};
  e = tilvar_plant::RefineInFrequency(rising.data(), rising[0], final, e, spectrum);
  EXPECT_EQ(tilvar_plant::Sanitise(e), 0x0Cu);
  EXPECT_EQ(e.f, 0.0f);
  EXPECT_EQ(e.q, 0.0f);
}

TEST(PlantEstimate, APeakOnTheFirstSampleTakesTheSampleItself) {
  // Falling from the start: the largest entry is entry 0, which has no neighbour before it.
  std::vector<int32_t> falling = StepResponse(80, 8, 0, -12800);
  falling[0] = 256;
  const tilvar_plant::Estimate e = tilvar_plant::TimeDomainEstimate(falling.data(), 256, -12800);
  // No read before the samples: whatever it reports, sanitising leaves a finite pair.
  tilvar_plant::Estimate copy = e;
  tilvar_plant::Sanitise(copy);
  EXPECT_TRUE(std::isfinite(copy.f) && std::isfinite(copy.q));
}

}  // namespace
