// A sensor noise model's short curves: the noise at a few signal levels for one gain, for the
// filters that keep their own curves beside the service's tables.
#pragma once

#include <cstdint>

/// The host's noise model of a sensor: four words, a, c and b in 16.16.
struct sSensorNoiseModel {
  uint32_t m0;  ///< Not read here.
  uint32_t a;
  uint32_t c;
  uint32_t b;
};
static_assert(sizeof(sSensorNoiseModel) == 16);

/// out[i] for each of the `count` levels: the noise at that level and `gain` (8.8), scaled by
/// 2^shift and rounded. A model without its signal term (a = 0) or a gain of 0 gives zeros.
void computeNoiseModelCurve(const sSensorNoiseModel* model, uint16_t gain, uint8_t shift,
                            const uint16_t* levels, uint8_t count, uint32_t* out);
