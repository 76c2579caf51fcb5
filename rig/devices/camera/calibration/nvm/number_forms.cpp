#include "rig/devices/camera/calibration/nvm/number_forms.h"

#include <cmath>
#include <cstdlib>

namespace rig::camera::calibration {
namespace {

/// Sign, biased exponent and fraction of `value` for a float form with `fractionBits` and `bias`;
/// the largest exponent is the infinity.
uint32_t FloatCode(double value, int fractionBits, int exponentBits, int bias) {
  const uint32_t sign = std::signbit(value) ? 1 : 0;
  const int top = (1 << exponentBits) - 1;
  const double magnitude = std::fabs(value);
  uint32_t exponent = 0;
  uint32_t fraction = 0;
  if (std::isinf(magnitude)) {
    exponent = static_cast<uint32_t>(top);
  } else if (magnitude != 0) {
    int power = 0;
    const double mantissa = std::frexp(magnitude, &power);  // [0.5, 1)
    auto scaled =
        static_cast<uint64_t>(std::llround((mantissa * 2 - 1) * std::ldexp(1.0, fractionBits)));
    int biased = power - 1 + bias;
    if (scaled >> fractionBits != 0) {  // Rounded up to the next power of two.
      scaled = 0;
      ++biased;
    }
    if (biased >= top) {
      exponent = static_cast<uint32_t>(top);
    } else if (biased > 0) {
      exponent = static_cast<uint32_t>(biased);
      fraction = static_cast<uint32_t>(scaled);
    }
  }
  return sign << (exponentBits + fractionBits) | exponent << fractionBits | fraction;
}

}  // namespace

std::array<uint8_t, 2> EncodeF16(double value) {
  const uint32_t code = FloatCode(value, 10, 5, 15);
  return {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8)};
}

std::array<uint8_t, 3> EncodeF24(double value) {
  const uint32_t code = FloatCode(value, 16, 7, 63);
  return {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8),
          static_cast<uint8_t>(code >> 16)};
}

std::array<uint8_t, 2> EncodeFixed8_8(double value) {
  const auto code = static_cast<uint16_t>(static_cast<int16_t>(std::lround(value * 256)));
  return {static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8)};
}

std::array<uint8_t, 6> EncodeI65Fixed(int64_t whole, uint64_t fraction, unsigned integerBits,
                                      unsigned fractionBits) {
  const unsigned bits = 1 + integerBits + fractionBits;
  const uint64_t sign = whole >= 0 ? 1 : 0;
  const uint64_t magnitude =
      static_cast<uint64_t>(std::llabs(whole)) & ((uint64_t{1} << integerBits) - 1);
  const uint64_t stored = (fraction + 1) & ((uint64_t{1} << fractionBits) - 1);
  const uint64_t code = sign << (bits - 1) | magnitude << fractionBits | stored;
  std::array<uint8_t, 6> bytes{};
  const unsigned length = bits / 8;
  for (unsigned i = 0; i < length; ++i)
    bytes[i] = static_cast<uint8_t>(code >> (8 * (length - 1 - i)));
  return bytes;
}

std::array<uint8_t, 6> EncodeI65Value(double value, unsigned integerBits, unsigned fractionBits) {
  const double whole = std::floor(value);
  const auto fraction = static_cast<uint64_t>(
      std::llround((value - whole) * std::ldexp(1.0, static_cast<int>(fractionBits))));
  return EncodeI65Fixed(static_cast<int64_t>(whole), fraction, integerBits, fractionBits);
}

}  // namespace rig::camera::calibration
