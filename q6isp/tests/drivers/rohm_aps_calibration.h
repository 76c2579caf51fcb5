// SYNTHETIC. The calibration records of the rig's ROHM closed-loop modules, generated from the
// physics that the chip model plays (rig/devices/camera/chips/rohm_aps/synthetic_module.h): each
// reading the record stores is what the model's sensors give at that lens position, so the driver
// that takes the record inverts the model. Values the physics does not fix are picked here.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64303.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"
#include "rig/devices/camera/chips/rohm_aps/synthetic_module.h"

namespace rohm_test {

inline constexpr double kOffsetUm = 6550.0;   ///< Image distance at lens position 0, µm.
inline constexpr int32_t kFocalQ16 = 432537;  ///< 6.6 mm.

inline double Cubic(const std::array<double, 4>& c, double x) {
  return c[0] + c[1] * x + c[2] * x * x + c[3] * x * x * x;
}

inline double InverseCubic(const std::array<double, 4>& c, double z) {
  double h = (z - c[0]) / c[1];
  for (int i = 0; i < 30; ++i) h -= (Cubic(c, h) - z) / (c[1] + 2 * c[2] * h + 3 * c[3] * h * h);
  return h;
}

/// The coefficients of the cubic through four points (x, y), by elimination.
inline std::array<double, 4> CubicThrough(const std::array<double, 4>& x,
                                          const std::array<double, 4>& y) {
  double m[4][5];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m[r][c] = std::pow(x[r], c);
    m[r][4] = y[r];
  }
  for (int p = 0; p < 4; ++p) {
    for (int r = p + 1; r < 4; ++r) {
      const double f = m[r][p] / m[p][p];
      for (int c = p; c < 5; ++c) m[r][c] -= f * m[p][c];
    }
  }
  std::array<double, 4> out{};
  for (int r = 3; r >= 0; --r) {
    double v = m[r][4];
    for (int c = r + 1; c < 4; ++c) v -= m[r][c] * out[c];
    out[r] = v / m[r][r];
  }
  return out;
}

/// The half-difference the sensors give at z, at the calibration temperature.
inline int16_t ReadingAt(const rig::camera::RohmApsModule& m, double um) {
  return static_cast<int16_t>(std::lround(InverseCubic(m.sensorCubic, um)));
}

/// The code that holds the lens at z face up.
inline int16_t CodeAt(const rig::camera::RohmApsModule& m, double um) {
  const double current = InverseCubic(m.positionOfCurrent, um);
  return static_cast<int16_t>(std::lround(1024 + current * m.countsPerMa));
}

inline q6isp::sApsCalData Rohm64305Calibration(const rig::camera::RohmApsModule& m = {}) {
  q6isp::sApsCalData c{};
  c.moduleIdA = 0x0123;  // the four register values
  c.moduleIdB = 0x0456;
  c.moduleIdC = 0x0789;
  c.moduleIdD = 0x0ABC;
  c.cameraModule = 26;
  c.cameraVer = 0x01;
  c.cameraBuild = 0x50;
  c.apsCalibrationOption = 0x00;
  c.afResFrequency = 80.0F;
  const double q1 = m.positionOfCurrent[1];
  c.vcmSensitivity = static_cast<float>(q1);
  c.vcmHigherPrecision = static_cast<float>(q1);
  c.vcmSensitivityMaPerUm = static_cast<float>(1.0 / q1);
  c.velocityGain[0] = static_cast<float>(1.0 / q1);
  c.EFL_Model_Temp_COE = 2.55F;
  c.coilReferenceResistance = static_cast<int16_t>(m.coilOhmsAtReference * 256);
  c.coilReferenceTemp = static_cast<int16_t>(m.coilReferenceC * 256);

  c.APS_Delta_C0 = static_cast<float>(m.sensorCubic[0]);
  c.APS_Delta_C1 = static_cast<float>(m.sensorCubic[1]);
  c.APS_Delta_C2 = static_cast<float>(m.sensorCubic[2]);
  c.APS_Delta_C3 = static_cast<float>(m.sensorCubic[3]);
  c.APS_Delta_A1 = static_cast<float>(m.drift[0]);
  c.APS_Delta_A2 = static_cast<float>(m.drift[1]);
  c.APS_Delta_A3 = static_cast<float>(m.drift[2]);
  c.APS_Delta_A4 = static_cast<float>(m.drift[3]);
  c.APS_Delta_A5 = static_cast<float>(m.drift[4]);
  c.beta_Delta = static_cast<float>(m.beta);
  c.beta2_Delta = static_cast<float>(m.beta2);
  c.rho_Delta = static_cast<float>(m.rho);
  c.ApsInitialTemp_Delta = static_cast<float>(m.calibrationTempC);
  c.APS_Lin_C0 = static_cast<float>(m.sensorCubic[0]);
  c.APS_Lin_C1 = static_cast<float>(m.sensorCubic[1]);

  // Q and its inverse P through four currents across the travel.
  const std::array<double, 4> currents{-100.0, -30.0, 40.0, 110.0};
  std::array<double, 4> positions{};
  for (int i = 0; i < 4; ++i) positions[i] = Cubic(m.positionOfCurrent, currents[i]);
  const std::array<double, 4> p = CubicThrough(positions, currents);
  c.aps_vcm_c0_mAum = static_cast<float>(p[0]);
  c.aps_vcm_c1_mAum = static_cast<float>(p[1]);
  c.aps_vcm_c2_mAum = static_cast<float>(p[2]);
  c.aps_vcm_c3_mAum = static_cast<float>(p[3]);
  c.aps_vcm_c0_ummA = static_cast<float>(m.positionOfCurrent[0]);
  c.aps_vcm_c1_ummA = static_cast<float>(m.positionOfCurrent[1]);
  c.aps_vcm_c2_ummA = static_cast<float>(m.positionOfCurrent[2]);
  c.aps_vcm_c3_ummA = static_cast<float>(m.positionOfCurrent[3]);
  c.vcmSag = static_cast<float>(m.sagUm);

  c.aps_bottomEndStop_zPos = static_cast<float>(m.bottomStopUm);
  c.aps_topEndStop_zPos = static_cast<float>(m.topStopUm);
  c.linear_Bottom_Delta_DAC = CodeAt(m, 20.0);
  c.linear_Top_Delta_DAC = CodeAt(m, 300.0);
  const double neutral = m.positionOfCurrent[0];
  c.oisInterWide.ois_inter_c0 = static_cast<float>(InverseCubic(m.sensorCubic, neutral));
  c.oisInterWide.ois_inter_c0_M =
      static_cast<float>(InverseCubic(m.sensorCubic, neutral + m.sagUm));
  const float t = static_cast<float>(m.calibrationTempC);
  c.linearBottomReading = ReadingAt(m, 30.0);
  c.linearBottomTemp = t;
  c.linearTopReading = ReadingAt(m, 250.0);
  c.linearTopTemp = t;
  c.endstop_MI_Delta = ReadingAt(m, m.bottomStopUm);
  c.endstop_APS_Delta_temp = t;
  c.topStopReading = ReadingAt(m, 300.0);
  c.topStopTemp = t;
  c.bottomStopDrive0 = 600;
  c.bottomStopDrive1 = 620;

  // Optics: the focus points of a 6.6 mm lens whose image distance at position 0 is kOffsetUm.
  c.EFL = kFocalQ16;
  c.EFL_Temp_Delta = t;
  c.PFL_Temp_Delta = t;
  const double f = kFocalQ16 / 65536.0;
  const float distances[4] = {7800.0F, 2000.0F, 1000.0F, 400.0F};
  for (int i = 0; i < 4; ++i) {
    const double v = 1.0 / (1.0 / f - 1.0 / distances[i]);
    c.focusPointDistance[i] = distances[i];
    c.focusPointPosition[i] = static_cast<float>(1000.0 * v - kOffsetUm);
  }
  const double infinityUm = 1000.0 * f - kOffsetUm;
  c.infinityReading = ReadingAt(m, infinityUm);
  c.infdPeak = static_cast<uint16_t>(CodeAt(m, infinityUm - m.sagUm));
  c.mcupPeak = static_cast<uint16_t>(CodeAt(m, c.focusPointPosition[3]));
  return c;
}

inline q6isp::sApsCalData Rohm64303Calibration(const rig::camera::RohmApsModule& m = {}) {
  q6isp::sApsCalData c{};
  rohm_aps::Rohm64303SensorCal sensors[2]{};
  for (int s = 0; s < 2; ++s) {
    const auto& t = m.tableSensors[s];
    sensors[s].C[0] = t.c0;
    sensors[s].C[1] = t.c1;
    sensors[s].chi = t.chi;
    sensors[s].beta = t.beta;
    sensors[s].d2 = t.d2;
    sensors[s].lambda = 7;  // no effect while the correction table is zero
    sensors[s].rho = 9;
    sensors[s].firstInput = t.first;
    sensors[s].initialTemp = t.reference;
  }
  // Little-endian words, as the record carries them.
  uint8_t bytes[sizeof sensors];
  const auto* words = reinterpret_cast<const int16_t*>(sensors);
  for (size_t i = 0; i < sizeof sensors / 2; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(words[i]) >> 8);
  }
  std::memcpy(&c, bytes, sizeof bytes);
  return c;
}

}  // namespace rohm_test
