/*
 * Makes seeded synthetic accelerometer traces, replays them through the feature pipeline one batch
 * at a time, and computes double-precision power spectra with FFTW for comparison. A ring's
 * samples are first copied into a zero-padded array, which is the input the reference transform
 * takes.
 */
#include "traces.h"

#include <cmath>
#include <numbers>
#include <random>

#include <fftw3.h>

namespace tz::testing {

std::vector<Sample> Trace(Motion motion, double seconds, uint32_t seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0, 0.002);
  const Sample gravity{0.2, -0.3, -0.93};
  const double norm = std::sqrt(0.2 * 0.2 + 0.3 * 0.3 + 0.93 * 0.93);
  // The squares sum to 0.9949, so dividing by the norm of about 0.9975 makes the resting vector
  // exactly 1 g long.
  const Sample up{gravity.x / norm, gravity.y / norm, gravity.z / norm};
  std::vector<Sample> trace;
  constexpr double kTau = 2 * std::numbers::pi;
  for (int i = 0; i < static_cast<int>(seconds * 100); ++i) {
    const double t = i / 100.0;
    Sample s = up;
    if (motion == Motion::kGait) {
      const double bounce = 0.25 * std::sin(kTau * 2 * t) + 0.06 * std::sin(kTau * 4 * t + 0.4);
      const double sway = 0.08 * std::sin(kTau * 1 * t);
      s = {up.x * (1 + bounce) + sway, up.y * (1 + bounce), up.z * (1 + bounce) + 0.3 * sway};
    } else if (motion == Motion::kShake) {
      s.x += 0.9 * std::sin(kTau * 6.3 * t) + 0.2 * std::sin(kTau * 17 * t);
      s.y += 0.5 * std::sin(kTau * 5.1 * t + 1);
    }
    trace.push_back({s.x + noise(random), s.y + noise(random), s.z + noise(random)});
  }
  return trace;
}

int Feed(TZClassifierFeatures& features, const std::vector<Sample>& trace, uint64_t start_us) {
  int windows = 0;
  for (size_t i = 0; i < trace.size(); ++i) {
    features.append(static_cast<float>(trace[i].x), static_cast<float>(trace[i].y),
                    static_cast<float>(trace[i].z), start_us + 10'000 * i);
    // The short circuit calls processBatch only after a full batch; samples left over at the end
    // are appended but not processed.
    if ((i + 1) % TZClassifierPreprocessing::kBatch != 0 || !features.processBatch()) continue;
    ++windows;
    (void)features.runWindow();
  }
  return windows;
}

std::array<double, 128> ReferenceSpectrum(const std::array<double, 256>& samples) {
  std::array<double, 256> in = samples;
  fftw_complex out[129];
  // FFTW_ESTIMATE plans without touching the arrays, so the input may be filled beforehand;
  // measuring plans would overwrite it.
  const fftw_plan plan = fftw_plan_dft_r2c_1d(256, in.data(), out, FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  std::array<double, 128> power{};
  // The transform yields 129 bins; bin 0 stays zero and bin 128 is left out.
  for (size_t k = 1; k < 128; ++k) power[k] = (out[k][0] * out[k][0] + out[k][1] * out[k][1]) / 8;
  return power;
}

std::array<double, 256> Samples(const TZAxisRing& ring) {
  std::array<double, 256> out{};
  for (size_t i = 0; i < ring.size(); ++i) out[i] = ring[i];
  return out;
}

}  // namespace tz::testing
