// Synthetic accelerometer traces at 100 Hz (g), and reference spectra computed in double precision
// with FFTW, apart from the firmware's transform.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "zizov/motion/classifier/features/TZClassifierFeatures.h"

namespace tz::testing {

enum class Motion { kRest, kShake, kGait };

struct Sample {
  double x, y, z;
};

/// `seconds` of samples 10 ms apart; rest is a tilted device with 2 mg of noise.
std::vector<Sample> Trace(Motion motion, double seconds, uint32_t seed = 1);

/// Appends the trace in batches of 32; returns the number of windows that were due.
int Feed(TZClassifierFeatures& features, const std::vector<Sample>& trace,
         uint64_t start_us = 10'000);

/// |DFT(k)|^2 / 8 of 256 samples, bin 0 cleared.
std::array<double, 128> ReferenceSpectrum(const std::array<double, 256>& samples);

/// The ring's samples oldest first, zero padded.
std::array<double, 256> Samples(const TZAxisRing& ring);

}  // namespace tz::testing
