// The stabiliser plant identification's estimates, from one axis's step response: the
// resonance's frequency and quality factor from the first two overshoots, refined where the
// step's impulse response crosses 90° of phase in 41 bins of a 4096-point transform.
//
// Samples are the stabiliser's positions in 1/256 µm taken every 1 ms: entry 0 is the start
// position, entries 1-400 follow a 50 µm step.
#pragma once

#include <cstdint>

#include "vrn/core/CObject.h"

namespace tilvar_plant {

inline constexpr int kSamples = 401;
inline constexpr int kImpulse = 398;
inline constexpr int kBins = 41;
inline constexpr int kTransform = 4096;

struct Estimate {
  float f;  ///< Hz.
  float q;
};

/// One axis's transform: Re and Im of bins firstBin .. firstBin + 40.
struct Spectrum {
  float h[kImpulse];  ///< The normalised step response's differences.
  double re[kBins];
  double im[kBins];
  int32_t firstBin;
};

/// From the first peak, the trough after it and the second peak in entries 0-63. A peak on the
/// first or last of them takes the sample itself, for want of a neighbour.
Estimate TimeDomainEstimate(const int32_t* samples, int32_t start, int32_t final);

/// The bins about the time-domain frequency; the estimate where Re changes sign next to the
/// largest |Im|, else `time` unchanged. A time-domain frequency that is no number or lies past
/// the transform's 4096 bins is kept as it is, with no bins.
Estimate RefineInFrequency(const int32_t* samples, int32_t start, int32_t final, Estimate time,
                           Spectrum& spectrum);

/// A non-finite frequency or quality factor (a flat parabola, equal overshoots) becomes 0;
/// answers the result flags that then fail it: 0x08 for the frequency, 0x04 for the factor.
uint32_t Sanitise(Estimate& estimate);

/// The truncated mean of `count` positions.
int32_t TruncatedMean(const int32_t* samples, int count);

}  // namespace tilvar_plant

/// The last plant identification's samples and transforms: a child of its lens control driver.
struct sTilvarPlantCapture : CObject {
  using CObject::CObject;

  int32_t x[tilvar_plant::kSamples] = {};
  int32_t y[tilvar_plant::kSamples] = {};
  tilvar_plant::Spectrum spectrum[2] = {};
};
