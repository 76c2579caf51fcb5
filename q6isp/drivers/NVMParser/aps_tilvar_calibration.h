// The focus actuator's interaction with the stabiliser, as the calibration gives it for one lens
// state (wide or tele). Passed by value to the focus drivers.
#pragma once

#include <cstdint>

struct sApsTilvarCalData {
  int16_t unused;
  /// Coefficients of x, x^2, y, x*y, y^2, scaled 2^-8, 2^-15, 2^-8, 2^-15, 2^-15.
  int16_t position[5];
  /// Coefficients of the X and Y drive, scaled 2^-15.
  int16_t drive[2];
};
static_assert(sizeof(sApsTilvarCalData) == 16);
