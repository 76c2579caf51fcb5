/*
 * Solves the free decay of the axis toward rest with the formula its damping ratio calls for, then
 * stores position and velocity together, so the next call continues the same motion.
 */
#include "rig/devices/camera/chips/second_order_plant.h"

#include <cmath>
#include <numbers>

namespace rig::camera {

void SecondOrderPlant::Advance(double rest, double t) {
  if (t <= 0) return;
  const double w0 = 2 * std::numbers::pi * parameters_.f0Hz;
  const double zeta = 1 / (2 * parameters_.q);
  const double e0 = x_ - rest;  // The error and its rate decay as the homogeneous solution.
  const double r0 = v_;
  const double decay = std::exp(-zeta * w0 * t);
  double e = 0, r = 0;
  if (zeta < 1) {
    const double wd = w0 * std::sqrt(1 - zeta * zeta);
    const double c = std::cos(wd * t), s = std::sin(wd * t);
    const double b = (r0 + zeta * w0 * e0) / wd;
    e = decay * (e0 * c + b * s);
    r = decay * (r0 * c - (zeta * w0 * r0 + w0 * w0 * e0) / wd * s);
  } else if (zeta == 1) {
    // Q = 0.5 lands here: wd would be 0 and could not be divided by, so the limit form takes over.
    const double b = r0 + w0 * e0;
    e = decay * (e0 + b * t);
    r = decay * (b - w0 * (e0 + b * t));
  } else {
    const double root = w0 * std::sqrt(zeta * zeta - 1);
    const double p1 = -zeta * w0 + root, p2 = -zeta * w0 - root;
    // Weights of the two decays, from a1 + a2 = e0 and p1 a1 + p2 a2 = r0.
    const double a1 = (r0 - p2 * e0) / (p1 - p2), a2 = e0 - a1;
    e = a1 * std::exp(p1 * t) + a2 * std::exp(p2 * t);
    r = a1 * p1 * std::exp(p1 * t) + a2 * p2 * std::exp(p2 * t);
  }
  x_ = rest + e;
  v_ = r;
}

}  // namespace rig::camera
