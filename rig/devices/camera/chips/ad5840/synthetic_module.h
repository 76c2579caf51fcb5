// SYNTHETIC. The stabiliser physics of the rig's AD5840 and AD5841 camera modules: made up for the
// rig, with no maker's data behind them. The chip model plays them; the calibration that each
// driver reads for a module is its exact inverse:
//   position (µm) = sum over the coils j of drive_j / codesPerMicron_j along driveRadians_j;
//   Hall_i (counts) = neutral_i + p_i / micronsPerHallCount_i + sum_j hallPerDrive[i][j] x drive_j,
// where p is the position in the Hall sensors' axes (the position = sum of p_i along
// hallRadians_i). The temperature code is 1953.76 + 7.1917 x T (°C), rounded.
// Replace this file to model other modules.
#pragma once

#include <array>
#include <cstdint>
#include <numbers>

namespace rig::camera {

struct Ad5840Module {
  std::array<double, 2> micronsPerHallCount;
  std::array<double, 2> hallRadians;
  std::array<double, 2> driveRadians;
  std::array<double, 2> codesPerMicron;
  std::array<double, 2> neutralHall;
  std::array<std::array<double, 2>, 2> hallPerDrive;
  double temperatureCodeAtZero = 1953.76;
  double temperatureCodePerC = 7.1917;
};

/// The stabiliser's calibration for a module, under the drivers' labels: what the AD5841 reads
/// with "Using new calculation" set (16 fraction bits; neutral × 256).
struct Ad5840CalibrationValues {
  std::array<int32_t, 2> hToMicrons;
  std::array<int32_t, 2> emCoupling;
  std::array<int32_t, 2> neutralHallPosition;
  std::array<int16_t, 2> micronsToB;
  std::array<float, 2> radiansFromXtoH;
  std::array<float, 2> radiansFromXtoB;
};

namespace ad5840_module {
// Angles as the calibration stores them, in single precision.
inline constexpr double k3Pi4 = static_cast<float>(3 * std::numbers::pi / 4);
inline constexpr double k5Pi4 = static_cast<float>(5 * std::numbers::pi / 4);
inline constexpr double k7Pi4 = static_cast<float>(7 * std::numbers::pi / 4);
}  // namespace ad5840_module

/// The module that the AD5840 driver's construction calibration describes: µm a Hall count
/// 41/256 over an emCoupling of 241/256; each coil adds (241/256 - 1) counts per 41/256 µm of
/// its own displacement to its Hall sensor, with the opposite sign on Y.
inline constexpr Ad5840Module kAD5840DefaultModule{
    .micronsPerHallCount = {41.0 / 241.0, 41.0 / 241.0},
    .hallRadians = {ad5840_module::k7Pi4, ad5840_module::k5Pi4},
    .driveRadians = {ad5840_module::k3Pi4, ad5840_module::k5Pi4},
    .codesPerMicron = {4330.0 / 256.0, 4361.0 / 256.0},
    .neutralHall = {0, 0},
    .hallPerDrive = {{{-15.0 * 256 / (41.0 * 4330.0), 0}, {0, 15.0 * 256 / (41.0 * 4361.0)}}},
};

/// The module that the AD5841 driver's construction calibration describes (its old calculation):
/// drives scaled by two thirds, each Hall sensor seeing the other axis's coil.
inline constexpr Ad5840Module kAD5841DefaultModule{
    .micronsPerHallCount = {10496.0 / 241.0 / 256.0, 10496.0 / 241.0 / 256.0},
    .hallRadians = {ad5840_module::k5Pi4, ad5840_module::k7Pi4},
    .driveRadians = {ad5840_module::k3Pi4, ad5840_module::k5Pi4},
    .codesPerMicron = {2886.0 / 256.0, 2907.0 / 256.0},
    .neutralHall = {0, 0},
    .hallPerDrive = {{{0, 2.0 / 3.0 * 15 * 65536 / (4361.0 * 10496.0)},
                      {-2.0 / 3.0 * 15 * 65536 / (4330.0 * 10496.0), 0}}},
};

/// A module calibrated for the AD5841's new calculation, and its calibration.
inline constexpr Ad5840Module kAD5841Module{
    .micronsPerHallCount = {9830.0 / 65536.0, 11141.0 / 65536.0},
    .hallRadians = {ad5840_module::k5Pi4, ad5840_module::k7Pi4},
    .driveRadians = {ad5840_module::k3Pi4, ad5840_module::k5Pi4},
    .codesPerMicron = {4330.0 / 256.0, 4361.0 / 256.0},
    .neutralHall = {30.5, -20.25},
    .hallPerDrive = {{{0, 3200.0 / 65536.0}, {-2560.0 / 65536.0, 0}}},
};
inline constexpr Ad5840CalibrationValues kAD5841Calibration{
    .hToMicrons = {9830, 11141},
    .emCoupling = {3200, -2560},
    .neutralHallPosition = {7808, -5184},
    .micronsToB = {4330, 4361},
    .radiansFromXtoH = {static_cast<float>(ad5840_module::k5Pi4),
                        static_cast<float>(ad5840_module::k7Pi4)},
    .radiansFromXtoB = {static_cast<float>(ad5840_module::k3Pi4),
                        static_cast<float>(ad5840_module::k5Pi4)},
};

}  // namespace rig::camera
