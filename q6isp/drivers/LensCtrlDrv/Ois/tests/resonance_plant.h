// The stabiliser plant the controllers' tests close their loops with: a resonance of static gain
// `gain`, discretised exactly at 1 ms (zero-order hold), its command taking effect `late`
// samples after it is given.
#pragma once

#include <cmath>

class ResonancePlant {
 public:
  ResonancePlant(double f0, double q, double gain = 1, int late = 0) : gain_(gain), late_(late) {
    const double w = 2 * M_PI * f0, zeta = 0.5 / q, beta = std::sqrt(1 - zeta * zeta);
    const double e = std::exp(-zeta * w * 0.001), s = std::sin(w * beta * 0.001),
                 c = std::cos(w * beta * 0.001);
    phi_[0][0] = e * (zeta * s / beta + c);
    phi_[0][1] = e * s / (w * beta);
    phi_[1][0] = -w * e * s / beta;
    phi_[1][1] = e * (c - zeta * s / beta);
  }
  /// One sample with `command` given now; answers the new position.
  double Step(double command) {
    pending_[2] = pending_[1];
    pending_[1] = pending_[0];
    pending_[0] = command;
    const double u = gain_ * pending_[late_];
    const double p = phi_[0][0] * x_[0] + phi_[0][1] * x_[1] + (1 - phi_[0][0]) * u;
    const double v = phi_[1][0] * x_[0] + phi_[1][1] * x_[1] - phi_[1][0] * u;
    x_[0] = p;
    x_[1] = v;
    return x_[0];
  }
  double position() const { return x_[0]; }

 private:
  double gain_;
  int late_;
  double phi_[2][2];
  double x_[2] = {0, 0};
  double pending_[3] = {0, 0, 0};
};
