// The calibration floats, decoded by building the single-precision pattern directly.
#include "q6isp/drivers/NVMParser/calibration_numbers.h"

#include <bit>

namespace q6isp {
namespace {

constexpr uint32_t kSingleInfinityExponent = 0xFF;

/// The single with `sign`, the biased `exponent` and the top mantissa bits `mantissa`.
float Single(uint32_t sign, uint32_t exponent, uint32_t mantissa) {
  return std::bit_cast<float>(sign << 31 | exponent << 23 | mantissa);
}

}  // namespace

float Float16ToFloat32(tagRCAM_FLOAT_16 value) {
  constexpr uint32_t kRebias = 127 - 15;
  constexpr uint32_t kInfinity = 31;
  const uint32_t v = value.bytes[0] | uint32_t{value.bytes[1]} << 8;
  const uint32_t sign = v >> 15;
  const uint32_t exponent = v >> 10 & 0x1F;
  if (exponent == 0) return Single(sign, 0, 0);
  if (exponent == kInfinity) return Single(sign, kSingleInfinityExponent, 0);
  return Single(sign, exponent + kRebias, (v & 0x3FF) << 13);
}

float Float24ToFloat32(tagRCAM_FLOAT_24 value) {
  constexpr uint32_t kRebias = 127 - 63;
  constexpr uint32_t kInfinity = 127;
  const uint32_t v =
      value.bytes[0] | uint32_t{value.bytes[1]} << 8 | uint32_t{value.bytes[2]} << 16;
  const uint32_t sign = v >> 23;
  const uint32_t exponent = v >> 16 & 0x7F;
  if (exponent == 0) return Single(sign, 0, 0);
  if (exponent == kInfinity) return Single(sign, kSingleInfinityExponent, 0);
  return Single(sign, exponent + kRebias, (v & 0xFFFF) << 7);
}

float Fixed8_8ToFloat32(short value) { return static_cast<float>(value / 256.0); }

float Float16At(const uint8_t* bytes) { return Float16ToFloat32({{bytes[0], bytes[1]}}); }
float Float24At(const uint8_t* bytes) { return Float24ToFloat32({{bytes[0], bytes[1], bytes[2]}}); }

}  // namespace q6isp
