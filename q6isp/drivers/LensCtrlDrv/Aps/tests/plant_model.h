// The judges of the control maths' tests: a resonance discretised by the matrix exponential (not
// by the routines under test) and a plant that takes each command one sample late.
#pragma once

#include <cmath>
#include <complex>
#include <numbers>

namespace aps_test {

/// x[n+1] = Φ·x + Γ·u of ω0² / (s² + 2ζω0·s + ω0²) over Ts, by a scaled Taylor series of the
/// 3 × 3 exponential of [[A, B], [0, 0]]·Ts.
struct Hold {
  double phi[2][2];
  double gamma[2];
};

inline Hold ZeroOrderHold(double f0, double zeta, double ts) {
  const double w0 = 2.0 * std::numbers::pi * f0;
  double m[3][3] = {{0.0, 1.0, 0.0}, {-w0 * w0, -2.0 * zeta * w0, w0 * w0}, {0.0, 0.0, 0.0}};
  int squarings = 0;
  double scale = ts;
  while (scale * w0 * w0 > 0.5) {
    scale /= 2.0;
    ++squarings;
  }
  double e[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  double term[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  for (int k = 1; k <= 25; ++k) {
    double next[3][3] = {};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        for (int l = 0; l < 3; ++l) next[i][j] += term[i][l] * m[l][j] * scale / k;
      }
    }
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        term[i][j] = next[i][j];
        e[i][j] += next[i][j];
      }
    }
  }
  for (int s = 0; s < squarings; ++s) {
    double sq[3][3] = {};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) {
        for (int l = 0; l < 3; ++l) sq[i][j] += e[i][l] * e[l][j];
      }
    }
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) e[i][j] = sq[i][j];
    }
  }
  return {{{e[0][0], e[0][1]}, {e[1][0], e[1][1]}}, {e[0][2], e[1][2]}};
}

/// The focus actuator as the controllers see it: unit static gain, the command applied one sample
/// after it is computed.
class DelayedPlant {
 public:
  DelayedPlant(double f0, double q) : hold_(ZeroOrderHold(f0, 0.5 / q, 0.001)) {}
  double position() const { return x_[0]; }
  void Step(double command) {
    const double x0 = hold_.phi[0][0] * x_[0] + hold_.phi[0][1] * x_[1] + hold_.gamma[0] * pending_;
    const double x1 = hold_.phi[1][0] * x_[0] + hold_.phi[1][1] * x_[1] + hold_.gamma[1] * pending_;
    x_[0] = x0;
    x_[1] = x1;
    pending_ = command;
  }

 private:
  Hold hold_;
  double x_[2] = {};
  double pending_ = 0.0;
};

/// The continuous poles −ζω0 ± ω0·√(ζ² − 1).
inline std::complex<double> ContinuousPole(double f0, double zeta, int sign) {
  const double w0 = 2.0 * std::numbers::pi * f0;
  return -zeta * w0 +
         static_cast<double>(sign) * w0 * std::sqrt(std::complex<double>(zeta * zeta - 1.0));
}

}  // namespace aps_test
