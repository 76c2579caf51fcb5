// SYNTHETIC. The physics of the rig's AD584x camera modules: made up for the rig, with no maker's
// data behind them, and chosen only so that every quantity stays inside the chip's ranges. The
// chip model plays them and the scenarios' calibration records are generated from the same
// values, each the other's inverse. Replace this file to model another module.
#pragma once

#include <array>

namespace rig::camera {

struct Ad584xModule {
  // Focus: lens z (µm) = neutral + (1 - g) x half sag + sensitivity x coil current.
  double neutralUm = 85.0;
  double halfSagUm = 50.0;
  double sensitivityUmPerMa = 1.2;
  double settleMs = 2.0;  ///< First-order time constant of the lens.
  // Position sensor: z = c0 + c1 x + c2 x^2 at the calibration temperature, x the half-sum of
  // the two samples in counts; the focus coil adds k x drive counts, k from kNegative at or below
  // the lower drive to kPositive at or above the upper one.
  std::array<double, 3> sensorQuadratic{10.0, 0.12, 2.0e-5};
  double selfCouplingNegative = 0.02;
  double selfCouplingPositive = 0.03;
  double selfCouplingLower = -448.0;
  double selfCouplingUpper = 896.0;
  // Stabiliser: position (µm) = B x coil drives; Hall = H^-1 x position + emCoupling x drive +
  // neutral, in counts.
  std::array<std::array<double, 2>, 2> positionPerDrive{{{0.1, 0.004}, {-0.003, 0.095}}};
  std::array<std::array<double, 2>, 2> hallPerPosition{{{12.0, 0.3}, {-0.2, 11.5}}};
  std::array<double, 2> emCoupling{0.05, -0.04};
  std::array<double, 2> neutralHall{30.0, -20.0};
};

/// 6.8233333 drive counts per mA: 2047 counts over 300 mA.
inline constexpr double kAd584xCountsPerMa = 2047.0 / 300.0;

}  // namespace rig::camera
