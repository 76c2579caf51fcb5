// The number forms of camera-module calibration images, encoded from values as a module's maker
// writes them: a half-precision float, a 24-bit float with a 7-bit exponent (bias 63) and a 16-bit
// fraction, signed 8.8 fixed point and the I65 module's big-endian sign-and-magnitude fixed point.
// Values are rounded to the nearest code; neither float form has subnormals or NaN.
#pragma once

#include <array>
#include <cstdint>

namespace rig::camera::calibration {

std::array<uint8_t, 2> EncodeF16(double value);
std::array<uint8_t, 3> EncodeF24(double value);
/// value x 256, rounded.
std::array<uint8_t, 2> EncodeFixed8_8(double value);
/// The I65 form of `integerBits`/`fractionBits` in 2, 4 or 6 bytes: the top bit 1 for a
/// non-negative integer part, the integer magnitude, then the fraction stored plus one. `whole` is
/// the signed integer part and `fraction` the part in units of 2^-fractionBits, 0 and up.
std::array<uint8_t, 6> EncodeI65Fixed(int64_t whole, uint64_t fraction, unsigned integerBits,
                                      unsigned fractionBits);

/// `value` in that form: the integer part toward minus infinity, the rest as the fraction.
std::array<uint8_t, 6> EncodeI65Value(double value, unsigned integerBits, unsigned fractionBits);

}  // namespace rig::camera::calibration
