// SYNTHETIC. The physics of the rig's ROHM closed-loop camera modules: made up for the rig, with no
// maker's data behind them, chosen only so that every quantity stays inside the chips' ranges. The
// chip model plays them and the scenarios' calibration records are generated from the same values,
// each the other's inverse. Replace this file to model another module.
#pragma once

#include <array>
#include <cstdint>

namespace rig::camera {

struct RohmApsModule {
  // Focus: lens z (µm) = Q(I) + (1 - g) / 2 x sag, I the coil current in mA and g the gravity
  // along the optical axis (+1: no sag). Q(I) = q0 + q1 I + q2 I^2 + q3 I^3.
  std::array<double, 4> positionOfCurrent{60.0, 0.9, 3.0e-4, 2.0e-7};
  double sagUm = 40.0;
  double settleMs = 2.0;
  double countsPerMa = 2047.0 / 280.0;
  double bottomStopUm = 5.0;
  double topStopUm = 320.0;
  // Position sensor (ROHM64305): z = C(h) = c0 + c1 h + c2 h^2 + c3 h^3 at the calibration
  // temperature, h the half-difference of sensors A and B in counts; away from it the reading
  // drifts by beta dT + beta2 dT^2 + rho dT p(z), p(z) = a1 z + ... + a5 z^5.
  std::array<double, 4> sensorCubic{-20.0, 0.08, 4.0e-6, 2.0e-10};
  std::array<double, 5> drift{0.01, 2.0e-5, 0.0, 0.0, 0.0};
  double beta = 1.5;
  double beta2 = 0.02;
  double rho = 0.002;
  double calibrationTempC = 25.0;
  double commonMode = 1000.0;  ///< Counts both sensors carry.
  // Coil: R = r0 (1 + 0.004 (T - t0)) ohms, measured as 4095 / 1.2 V x (R x 1.9138 / 3000).
  double coilOhmsAtReference = 100.0;
  double coilReferenceC = 25.0;
  // ROHM64303 sensors, West and East: z = c0 / 2^6 + c1 / 2^14 x (r - offset), r the 12-bit
  // reading, whose offset is chi q1 + beta / 256 q0 + d2 q0^2 / 2^12 with q1 = -first / 256 and
  // q0 = -reference / 256 (first and reference in 8.8).
  struct TableSensor {
    int16_t c0, c1;
    int16_t chi, beta, d2, first, reference;
  };
  std::array<TableSensor, 2> tableSensors{{
      {.c0 = -2560,
       .c1 = 1638,
       .chi = 2,
       .beta = 256,
       .d2 = 128,
       .first = -256,
       .reference = -6400},
      {.c0 = -1920,
       .c1 = 1475,
       .chi = -3,
       .beta = 128,
       .d2 = 64,
       .first = -512,
       .reference = -6400},
  }};
};

}  // namespace rig::camera
