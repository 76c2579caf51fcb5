/*
 * Checks the transforms and the vector kernels against outside references: FFTW in double
 * precision for the spectra, the C++ maths library for the exponential and the logarithm. Special
 * inputs, the summing order and the packed first element are compared exactly instead. The random
 * samples are seeded with the transform's size, so a failure repeats.
 */
#include <array>
#include <cmath>
#include <random>

#include <fftw3.h>
#include <gtest/gtest.h>

#include "zizov/dsp/real_fft.h"
#include "zizov/dsp/vector_kernels.h"

namespace dsp {
namespace {

template <size_t kSamples>
void ExpectTwiceFftw(void (*transform)(std::span<const float, kSamples>,
                                       std::span<float, kSamples>)) {
  std::mt19937 random(kSamples);
  std::array<float, kSamples> samples, packed;
  std::array<double, kSamples> exact_samples;
  // Values run from -0.9 to 1.1, so their mean is not 0 and the DC bin is tested too.
  for (size_t i = 0; i < kSamples; ++i)
    exact_samples[i] = samples[i] = random() % 2001 / 1000.0f - 0.9f;
  transform(samples, packed);

  fftw_complex bins[kSamples / 2 + 1];
  const fftw_plan plan = fftw_plan_dft_r2c_1d(kSamples, exact_samples.data(), bins, FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  // FFTW leaves the DC bin's imaginary part 0. The Nyquist value goes there to give the packed
  // layout, so that i / 2 and i % 2 address both results alike.
  bins[0][1] = bins[kSamples / 2][0];
  // The error allowed is relative to the largest bin, since a small bin still carries rounding
  // from the large values.
  double peak = 0;
  for (const fftw_complex& bin : bins) peak = std::max(peak, std::hypot(bin[0], bin[1]));
  for (size_t i = 0; i < kSamples; ++i)
    EXPECT_NEAR(packed[i], 2 * bins[i / 2][i % 2], 1e-5 * 2 * peak) << kSamples << " " << i;
}

TEST(RealFft, IsTwiceFftwsAndPacked) {
  ExpectTwiceFftw<256>(fft_real_256);
  ExpectTwiceFftw<512>(fft_real_512);
}

TEST(RealFft, PutsDcAndNyquistIntoTheFirstElement) {
  std::array<float, 512> constant, alternating, packed;
  constant.fill(1);
  for (size_t i = 0; i < alternating.size(); ++i) alternating[i] = i % 2 == 0 ? 1 : -1;
  for (const auto& [samples, dc, nyquist] :
       {std::tuple{constant, 1024.0f, 0.0f}, std::tuple{alternating, 0.0f, 1024.0f}}) {
    fft_real_512(samples, packed);
    EXPECT_EQ(packed[0], dc);
    EXPECT_EQ(packed[1], nyquist);
    for (size_t i = 2; i < packed.size(); ++i) ASSERT_NEAR(packed[i], 0, 1e-4) << i;
  }
}

float Apply(void (*kernel)(Input, Output), float value) {
  kernel({&value, 1}, {&value, 1});
  return value;
}

TEST(VectorKernels, AgreeWithTheMathsLibrary) {
  for (float x = -87; x < 88; x += 0.013f) {
    const double power = std::exp(double{x});
    const float rounded = power;
    ASSERT_NEAR(Apply(vf_exp, x) / power, 1, 3e-7) << x;
    ASSERT_NEAR(Apply(vf_log, rounded), std::log(double{rounded}), 2e-7 * (1 + std::abs(x))) << x;
    ASSERT_NEAR(Apply(vf_recip, rounded) * double{rounded}, 1, 3e-7) << x;
  }
  EXPECT_EQ(Apply(vf_exp, -200), Apply(vf_exp, -103.27893f));
  EXPECT_GT(Apply(vf_exp, -200), 0);
  EXPECT_EQ(Apply(vf_exp, 100), Apply(vf_exp, 88.72284f));
  EXPECT_EQ(Apply(vf_recip, INFINITY), 0);
  EXPECT_EQ(Apply(vf_log, 0), -INFINITY);
}

TEST(VectorKernels, SumInFourLanesAndTheRestInOrder) {
  // In one running sum the ones after 1e8 would be lost; in the lanes that do not hold it they
  // are kept.
  const float values[] = {1e8f, 1, 1, 1, -1e8f, 1, 1, 1, 1};
  // Lane 0 gets 1e8 - 1e8 = 0, the other three get 2 each, and the ninth value is added last: 7.
  EXPECT_EQ(vf_sum(values), 7);
  EXPECT_EQ(vf_mean(std::span(values).first(8)), 0.75f);
  // Three values fill no block, so they are added one by one and 1e8 absorbs both ones.
  EXPECT_EQ(vf_sum(std::span(values).first(3)), 1e8f);
  EXPECT_EQ(vf_dot({}, {}), 0);
  float zero = 0;
  // Subtracting from 0 would give +0 here; a true negation gives -0.
  vf_neg({&zero, 1}, {&zero, 1});
  EXPECT_TRUE(std::signbit(zero));
}

}  // namespace
}  // namespace dsp
