/*
 * Turns raw sensor counts into pascals and degrees Celsius with one of two sets of polynomials. In
 * both, the temperature is worked out first, because it enters the pressure terms; the raw helpers
 * assemble the counts from three bytes, lowest first.
 */
#include "zizov/SPU/drivers/BarometerCompensation.h"

#include <cmath>

namespace spu::barometer {

// The bytes 0x50, 0x34, 0x12 give 0x12345; the low four bits of the first byte are dropped.
uint32_t Raw20(std::span<const uint8_t, 3> b) {
  return uint32_t{b[2]} << 12 | uint32_t{b[1]} << 4 | uint32_t{b[0]} >> 4;
}

uint32_t Raw24(std::span<const uint8_t, 3> b) {
  return uint32_t{b[2]} << 16 | uint32_t{b[1]} << 8 | uint32_t{b[0]};
}

// Format A.

Reading FormatA::Compensate(uint32_t raw_pressure, uint32_t raw_temperature) {
  // Kept as its own statement ahead of the return, since PressureAt reads the fine_ that
  // Temperature sets.
  const double celsius = Temperature(raw_temperature);
  return {PressureAt(raw_pressure), celsius};
}

double FormatA::Temperature(double raw) {
  const double t1 = uint16_t{trims_.t1};
  const double s1 = (raw / 16384.0 - t1 / 1024.0) * int16_t{trims_.t2};
  const double d = raw / 131072.0 - t1 / 8192.0;
  const double s2 = d * d * int16_t{trims_.t3};
  fine_ = s1 + s2;
  return fine_ / 5120.0;
}

double FormatA::PressureAt(double raw) const {
  const TrimsA& c = trims_;
  // Zero at 25 °C, where fine_ is 25 * 5120 = 128000; the terms with p2, p3, p5 and p6 then
  // vanish.
  double a = fine_ / 2.0 - 64000.0;
  double b = a * a * int16_t{c.p6} / 32768.0 + a * int16_t{c.p5} * 2.0;
  b = b / 4.0 + int16_t{c.p4} * 65536.0;
  a = (int16_t{c.p3} * a * a / 524288.0 + int16_t{c.p2} * a) / 524288.0;
  a = (1.0 + a / 32768.0) * uint16_t{c.p1};
  if (a == 0.0) return 0.0;  // No division by zero.
  double p = (1048576.0 - raw - b / 4096.0) * 6250.0 / a;
  const double cube = p / 256.0 * (p / 256.0) * (p / 256.0);
  p += (int16_t{c.p9} * p * p / 2147483648.0 + int16_t{c.p8} * p / 32768.0 +
        cube * c.p10 / 131072.0 + int16_t{c.p7}) /
       16.0;
  return p;
}

// Format B.

FormatB::FormatB(const TrimsB& c)
    : t1_(std::ldexp(float(uint16_t{c.t1}), 8)),
      t2_(std::ldexp(float(uint16_t{c.t2}), -30)),
      t3_(std::ldexp(float(c.t3), -48)),
      p1_(std::ldexp(float(int16_t{c.p1}) - 16384.0f, -20)),
      p2_(std::ldexp(float(int16_t{c.p2}) - 16384.0f, -29)),
      p3_(std::ldexp(float(c.p3), -32)),
      p4_(std::ldexp(float(c.p4), -37)),
      p5_(std::ldexp(float(uint16_t{c.p5}), 3)),
      p6_(std::ldexp(float(uint16_t{c.p6}), -6)),
      p7_(std::ldexp(float(c.p7), -8)),
      p8_(std::ldexp(float(c.p8), -15)),
      p9_(std::ldexp(float(int16_t{c.p9}), -48)),
      p10_(std::ldexp(float(c.p10), -48)),
      p11_(std::ldexp(float(c.p11), -65)) {}

Reading FormatB::Compensate(uint32_t raw_pressure, uint32_t raw_temperature) {
  const double d = double(raw_temperature) - t1_;
  const double t = d * t2_ + d * d * t3_;
  linear_ = static_cast<float>(t);
  const double P = raw_pressure;
  // A cubic in P whose lower coefficients depend on t. At t = 0, as when raw_temperature equals
  // t1_, it shrinks to p5_ + P * p1_ + P * P * p9_ + P * P * P * p11_.
  const double pascal = p5_ + p6_ * t + p7_ * t * t + p8_ * t * t * t +
                        P * (p1_ + p2_ * t + p3_ * t * t + p4_ * t * t * t) +
                        P * P * (p9_ + p10_ * t) + P * P * P * p11_;
  return {pascal, t};
}

}  // namespace spu::barometer
