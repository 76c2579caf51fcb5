// The ROHM64303's position estimate. Each sensor's calibration gives two tables: F, the lens
// position (µm) of a reading, and G, a reading correction at a position. A reading is corrected by
// the calibration's two inputs, looked up, corrected once more by G at the position found, and
// looked up again; the estimate is the mean of the West and East positions. The tables are
// evaluated in double and kept in single precision.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "base/wire.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64303.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

namespace rohm_aps {
namespace {

constexpr double kSensorFirst = -2048.0;
constexpr double kSensorStep = 10.0;
constexpr double kCorrectionFirst = -100.0;
constexpr double kCorrectionStep = 20.0;

/// Linear interpolation in a table of evenly spaced points, the end intervals continued outside.
float Lookup(const Rohm64303Tables::Point* table, int points, float x) {
  const float first = table[0].at;
  const float last = table[points - 1].at;
  const int intervals = points - 1;
  const float place = std::floor((x - first) / (last - first) * static_cast<float>(intervals));
  const int index = std::clamp(base::SaturateCast<int>(place), 0, intervals - 1);
  const Rohm64303Tables::Point& a = table[index];
  const Rohm64303Tables::Point& b = table[index + 1];
  return a.value + (x - a.at) * (b.value - a.value) / (b.at - a.at);
}

}  // namespace

Rohm64303Tables::Rohm64303Tables()
    : sensor_(new Point[kSensorPoints]()), correction_(new Point[kCorrectionPoints]()) {}

Rohm64303Tables::~Rohm64303Tables() {
  delete[] sensor_;
  delete[] correction_;
}

void Rohm64303Tables::Build(const Rohm64303SensorCal& cal) {
  cal_ = cal;
  const auto& c = cal.C;
  for (int i = 0; i < kSensorPoints; ++i) {
    const double u = kSensorFirst + kSensorStep * i;
    const double f = c[5] * std::pow(u, 5) + c[4] * std::pow(u, 4) +
                     std::ldexp(c[3], -32) * u * u * u + std::ldexp(c[2], -24) * u * u +
                     std::ldexp(c[1], -14) * u + std::ldexp(c[0], -6);
    sensor_[i] = {static_cast<float>(u), static_cast<float>(f)};
  }
  const auto& a = cal.A;
  for (int i = 0; i < kCorrectionPoints; ++i) {
    const double v = kCorrectionFirst + kCorrectionStep * i;
    const double g = a[4] * std::pow(v, 5) + a[3] * std::pow(v, 4) +
                     std::ldexp(a[2], -30) * v * v * v + std::ldexp(a[1], -22) * v * v +
                     std::ldexp(a[0], -10) * v;
    correction_[i] = {static_cast<float>(v), static_cast<float>(g)};
  }
}

float Rohm64303Tables::Position(float r) const {
  const float q1 = -static_cast<float>(cal_.firstInput) / 256.0F;
  const float q0 = -static_cast<float>(cal_.initialTemp) / 256.0F;
  const float h = r - static_cast<float>(cal_.chi) * q1 -
                  static_cast<float>(cal_.beta) / 256.0F * q0 -
                  q0 * q0 * static_cast<float>(cal_.d2) * 0x1p-12F;
  const float c = Lookup(correction_, kCorrectionPoints, Lookup(sensor_, kSensorPoints, h));
  const float corrected = h - c * q1 * static_cast<float>(cal_.lambda) -
                          c * q0 * static_cast<float>(cal_.rho) * 0x1p-20F;
  return Lookup(sensor_, kSensorPoints, corrected);
}

}  // namespace rohm_aps

void CAutoFocusROHM64303::APSCalibrationDataSet(const sApsCalData* cal) {
  if (cal == nullptr) return;
  // The record is little-endian; the two sensors' words lead it.
  base::Le<int16_t> words[2 * 20];
  static_assert(sizeof words == rohm_aps::kRohm64303CalibrationBytes);
  std::memcpy(words, cal, sizeof words);
  for (int s = 0; s < 2; ++s) {
    int16_t plain[20];
    for (int i = 0; i < 20; ++i) plain[i] = words[s * 20 + i];
    std::memcpy(&sensorCal[s], plain, sizeof plain);
  }
  west.Build(sensorCal[0]);
  east.Build(sensorCal[1]);
}

void CAutoFocusROHM64303::APSGetPosition(int* z, int, int, float, bool force) {
  short a = 0;
  short b = 0;
  int coil = 0;
  ApsGetRawSensorMeasurement(&a, &b, &coil, force);
  const float w = west.Position(a);
  const float e = east.Position(b);
  const int32_t position = base::SaturateCast<int32_t>((w * 256.0F + e * 256.0F) * 0.5F);
  apsZ = static_cast<uint32_t>(position);
  if (z != nullptr) *z = position;
}
