// Design pieces the controller generators share: the resonance's hold, linear-quadratic and
// Kalman gains by Riccati iteration, and single-input sections (notches, lags) in state form.
#pragma once

#include <vector>

#include "q6isp/tools/synthetic_data/linear_algebra.h"

namespace synthetic {

inline constexpr double kTs = 0.001;
inline constexpr double kPi = 3.14159265358979323846;

struct sResonanceHold {
  Matrix phi;    // 2 × 2
  Matrix gamma;  // 2 × 1
};

/// Zero-order hold of ω0² / (s² + 2ζω0·s + ω0²) over `ts` by the matrix exponential.
sResonanceHold Hold(double f0, double q, double ts = kTs);

/// The stabilising solution's gain of x[n+1] = A·x + B·u, cost Σ xᵀQx + R·u²: u = K·x.
Matrix Lqr(const Matrix& a, const Matrix& b, const Matrix& q, double r);

/// The steady-state predictor gain (2 × 1) of a two-state model measured by its first state.
Matrix Kalman(const Matrix& phi, double processNoise, double measurementNoise);

/// A single-input, single-output section x[n+1] = A·x + B·u, y = C·x + D·u.
struct sSection {
  Matrix a, b, c;
  double d = 0.0;
};

/// (b0 + b1·z⁻¹ + b2·z⁻²) / (1 + a1·z⁻¹ + a2·z⁻²) in controllable form.
sSection Biquad(double b0, double b1, double b2, double a1, double a2);
/// A notch at f Hz with pole radius r, unit static gain.
sSection Notch(double f, double r);
/// The Tustin low-pass of corner fc Hz, unit static gain.
sSection Lag(double fc);
/// `first`, then `second`.
sSection Cascade(const sSection& first, const sSection& second);
/// The sections in turn.
sSection Chain(const std::vector<sSection>& sections);

}  // namespace synthetic
