/*
 * Turns one performance state's voltages, leakage inputs and temperature into the two packed words
 * of the power model. Both words compare the core voltage with the threshold: below it the second
 * rail has a term of its own, otherwise that field is 0. The functions keep no state, and the
 * caller picks the constant set for the leakage word.
 */
#include "gpufw/power/power_model.h"

#include <bit>
#include <cmath>

#include "base/arithmetic.h"

namespace gpufw {
namespace {

constexpr float F(uint32_t bits) { return std::bit_cast<float>(bits); }

// The values follow the member order of LeakageConstants: core, rail, shared, each as scale,
// voltage, temperature.
constexpr LeakageConstants kFirstSet{F(0x3D1974D9), F(0x3A93E38B), F(0x3CE482F3),
                                     F(0x3CCDED40), F(0x3AB8706A), F(0x3CF55083),
                                     F(0x3C461B0C), F(0x3B59D991), F(0x3CACDCD9)};
constexpr LeakageConstants kSecondSet{F(0x3D1B6371), F(0x3AC23768), F(0x3CCD1B1B),
                                      F(0x3D07DD44), F(0x3AB5243A), F(0x3CDE3FBC),
                                      F(0x3C370218), F(0x3B82446B), F(0x3C83C0B3)};

constexpr float kD = F(0x3C5BE6FF);
constexpr float kDivisor = F(0x3B83126F);  // 0.004
constexpr float kE = 2.71828175f;
constexpr float kMillivoltsPerVolt = 1000;

float Exp(float x) { return std::pow(kE, x); }
uint32_t U32(float x) { return base::SaturateCast<uint32_t>(x); }

/// The fifth root of a voltage in volts, in double precision.
float FifthRoot(uint32_t millivolts) {
  const float volts = static_cast<float>(millivolts) / kMillivoltsPerVolt;
  return static_cast<float>(std::pow(static_cast<double>(volts), static_cast<double>(0.2f)));
}

// Zero is tested first, because it would otherwise fall into the range 1 to 12 and give 13 instead
// of 15. Shifts 13 to 21 pass unchanged.
uint32_t ClampShift(uint32_t shift) {
  if (shift == 0) return 15;
  if (shift <= 12) return 13;
  return shift > 21 ? 21 : shift;
}

}  // namespace

const LeakageConstants& LeakageConstantsOf(uint32_t constant_set) {
  return constant_set == 2 ? kSecondSet : kFirstSet;
}

uint64_t PowerModelDynamicWord(const PowerModelInputs& in) {
  const float v1 = static_cast<float>(in.core_mv);
  const float v2 = static_cast<float>(in.rail_mv);
  const float p1 = FifthRoot(in.core_mv);
  const float p2 = FifthRoot(in.rail_mv);
  const uint64_t low = U32(v1 * kD * v1 * p1);
  const uint64_t mid =
      in.core_mv < in.threshold_mv ? U32((in.rail_ratio - 1) * (v2 * kD * v2 * p2)) : 0;
  // With a shift of 0 the clamp gives 15, so the scale is 32768 * 0.004 / 10^7, about 0.0000131;
  // at 1000 mV the fifth root is 1 and the high word about 13.
  const float scale =
      std::ldexp(1.0f, static_cast<int>(ClampShift(in.shift))) * kDivisor / 1000 / 1000 / 10;
  const uint64_t high = base::SaturateCast<uint64_t>(scale * v1 * v1 * p1);
  return mid << 16 | low | high << 32;
}

uint64_t PowerModelLeakageWord(const PowerModelInputs& in, const LeakageConstants& c) {
  const float v1 = static_cast<float>(in.core_mv);
  const float v2 = static_cast<float>(in.rail_mv);
  const float t = in.temperature;
  float core = in.core_leakage * c.core_scale * Exp(c.core_voltage * v1 + c.core_temperature * t);
  uint64_t rail = 0;
  if (in.core_mv < in.threshold_mv) {
    const float separate =
        in.rail_leakage * c.rail_scale * Exp(c.rail_voltage * v2 + c.rail_temperature * t);
    rail = U32(in.leakage_weight * separate / v2 / kDivisor / (in.rail_ratio - 1));
  } else {
    // At or above the threshold the second rail's leakage is computed at the core voltage with the
    // shared constants and joins the core term.
    core +=
        in.rail_leakage * c.shared_scale * Exp(c.shared_voltage * v1 + c.shared_temperature * t);
  }
  return rail << 16 | U32(in.leakage_weight * core / v1 / kDivisor);
}

}  // namespace gpufw
