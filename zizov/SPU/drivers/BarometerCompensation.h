// The pressure sensor's two compensations, from its trims: format A in double precision on the
// integer trims, format B on trims converted once to floats. Both take the raw values and give
// pascal and degrees Celsius, and keep their temperature term for the next pressure.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/wire/barometer.h"

namespace spu::barometer {

struct Reading {
  double pascal;
  double celsius;
};

/// Format A's samples stand in the top 20 bits of their three bytes; format B's fill them.
uint32_t Raw20(std::span<const uint8_t, 3> bytes);
uint32_t Raw24(std::span<const uint8_t, 3> bytes);

class FormatA {
 public:
  explicit FormatA(const TrimsA& trims) : trims_(trims) {}

  Reading Compensate(uint32_t raw_pressure, uint32_t raw_temperature);
  double fine() const { return fine_; }

 private:
  double Temperature(double raw);
  double PressureAt(double raw) const;

  TrimsA trims_;
  double fine_ = 0;  ///< The last temperature term.
};

class FormatB {
 public:
  explicit FormatB(const TrimsB& trims);

  Reading Compensate(uint32_t raw_pressure, uint32_t raw_temperature);
  float linear() const { return linear_; }

 private:
  float t1_, t2_, t3_;
  float p1_, p2_, p3_, p4_, p5_, p6_, p7_, p8_, p9_, p10_, p11_;
  float linear_ = 0;  ///< The last temperature, °C.
};

}  // namespace spu::barometer
