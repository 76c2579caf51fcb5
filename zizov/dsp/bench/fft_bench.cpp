// The 256-point transform should take no more than four times FFTW's.
#include <array>

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include "zizov/dsp/real_fft.h"

namespace {

void FftReal256(benchmark::State& state) {
  std::array<float, 256> in{1, 2, 3}, out;
  for (auto _ : state) {
    dsp::fft_real_256(in, out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FftReal256);

void FloorFftw256(benchmark::State& state) {
  alignas(64) float in[256];
  alignas(64) fftwf_complex out[129];
  const fftwf_plan plan = fftwf_plan_dft_r2c_1d(256, in, out, FFTW_MEASURE);
  std::fill(std::begin(in), std::end(in), 1);
  for (auto _ : state) fftwf_execute(plan);
  fftwf_destroy_plan(plan);
}
BENCHMARK(FloorFftw256);

}  // namespace
