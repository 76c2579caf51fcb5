// The number forms of module calibration images: a 16-bit float in the half-precision layout, a
// 24-bit float of its own, and signed 8.8 fixed point. The floats have no subnormals and no NaN:
// exponent 0 is a signed zero, the largest exponent a signed infinity. Every decode is exact.
#pragma once

#include <cstdint>

/// Two image bytes, little-endian: sign bit 15, exponent bits 10-14 (bias 15), fraction 0-9.
struct tagRCAM_FLOAT_16 {
  uint8_t bytes[2];
};
/// Three image bytes, little-endian: sign bit 23, exponent bits 16-22 (bias 63), fraction 0-15.
struct tagRCAM_FLOAT_24 {
  uint8_t bytes[3];
};
static_assert(sizeof(tagRCAM_FLOAT_16) == 2 && sizeof(tagRCAM_FLOAT_24) == 3);

namespace q6isp {

float Float16ToFloat32(tagRCAM_FLOAT_16 value);
float Float24ToFloat32(tagRCAM_FLOAT_24 value);
/// value / 256, in double and rounded to single.
float Fixed8_8ToFloat32(short value);

/// The forms read from the image at `bytes`.
float Float16At(const uint8_t* bytes);
float Float24At(const uint8_t* bytes);

}  // namespace q6isp
