// The 256-point transform should take no more than four times FFTW's.
#include <array>
#include <chrono>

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

/// Both transforms in turn, in batches, on the same input: the ratio of their times.
void AgainstFftw256(benchmark::State& state) {
  constexpr int kBatch = 1'000;
  constexpr double kTarget = 4;
  alignas(64) std::array<float, 256> in, out;
  alignas(64) fftwf_complex spectrum[129];
  const fftwf_plan plan = fftwf_plan_dft_r2c_1d(256, in.data(), spectrum, FFTW_MEASURE);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>((i * 37) % 101) - 50;
  std::chrono::steady_clock::duration ours{}, theirs{};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < kBatch; ++n) {
      dsp::fft_real_256(in, out);
      benchmark::ClobberMemory();
    }
    const auto middle = std::chrono::steady_clock::now();
    for (int n = 0; n < kBatch; ++n) {
      fftwf_execute(plan);
      benchmark::ClobberMemory();
    }
    ours += middle - start;
    theirs += std::chrono::steady_clock::now() - middle;
  }
  fftwf_destroy_plan(plan);
  state.counters["times_fftw"] =
      std::chrono::duration<double>(ours).count() / std::chrono::duration<double>(theirs).count();
  state.counters["target"] = kTarget;
}
BENCHMARK(AgainstFftw256);

}  // namespace
