// The calibration number forms and CRC against values worked out from their definitions.
#include "q6isp/drivers/NVMParser/calibration_numbers.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "q6isp/bases/crc8.h"

namespace {

// Checks the conversions of packed calibration numbers (24-bit and 16-bit floats, 8.8 fixed point)
// and the CRC-8 on literal inputs with exact results, so a change in byte order, rounding or
// special cases shows up as a mismatch.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Bytes are in stored order, least significant first: {0x00, 0x80, 0x3F} is 0x3F8000, with sign 0,
// exponent 63 against a bias of 63 and fraction 0x8000 / 65536, which gives 1.5.
struct Case24 {
  uint8_t bytes[3];
  float value;
};

TEST(CalibrationNumbers, Float24) {
  constexpr Case24 kCases[] = {
      {{0x00, 0x00, 0x3F}, 1.0f},       {{0x00, 0x80, 0x3F}, 1.5f},
      {{0x00, 0x00, 0xBF}, -1.0f},      {{0x00, 0x00, 0x40}, 2.0f},
      {{0x12, 0x34, 0x00}, 0.0f},       {{0x00, 0x00, 0x7F}, kInfinity},
      {{0x00, 0x00, 0xFF}, -kInfinity}, {{0x01, 0x00, 0x3F}, 1.0f + 0x1p-16f},
  };
  for (const Case24& c : kCases) {
    const float value = q6isp::Float24ToFloat32({{c.bytes[0], c.bytes[1], c.bytes[2]}});
    EXPECT_EQ(value, c.value) << int{c.bytes[2]};
  }
  // -0.0 and 0.0 compare equal, so the sign needs its own signbit check.
  const float negative_zero = q6isp::Float24ToFloat32({{0x00, 0x00, 0x80}});
  EXPECT_EQ(negative_zero, 0.0f);
  EXPECT_TRUE(std::signbit(negative_zero));
}

TEST(CalibrationNumbers, Float16HasNoSubnormalsAndNoNaN) {
  EXPECT_EQ(q6isp::Float16ToFloat32({{0x00, 0x3C}}), 1.0f);
  EXPECT_EQ(q6isp::Float16ToFloat32({{0x00, 0xC0}}), -2.0f);
  EXPECT_EQ(q6isp::Float16ToFloat32({{0x01, 0x00}}), 0.0f);
  EXPECT_EQ(q6isp::Float16ToFloat32({{0x00, 0x7C}}), kInfinity);
  // 0x7E01 would be a NaN in IEEE half precision; here it reads as infinity.
  EXPECT_EQ(q6isp::Float16ToFloat32({{0x01, 0x7E}}), kInfinity);
  EXPECT_EQ(q6isp::Float16ToFloat32({{0xFF, 0x7B}}), 65504.0f);
  const uint8_t bytes[] = {0x00, 0x38};
  EXPECT_EQ(q6isp::Float16At(bytes), 0.5f);
}

TEST(CalibrationNumbers, Fixed8_8) {
  EXPECT_EQ(q6isp::Fixed8_8ToFloat32(384), 1.5f);
  EXPECT_EQ(q6isp::Fixed8_8ToFloat32(-1), -1.0f / 256);
  EXPECT_EQ(q6isp::Fixed8_8ToFloat32(-32768), -128.0f);
}

TEST(CalibrationNumbers, CrcCheckValues) {
  const char* const digits = "123456789";
  EXPECT_EQ(ComputeCRC8(reinterpret_cast<const unsigned char*>(digits), std::strlen(digits),
                        kCalibrationCrcPolynomial),
            0xBC);
  EXPECT_EQ(
      ComputeCRC8(reinterpret_cast<const unsigned char*>("abc"), 3, kCalibrationCrcPolynomial),
      0x5A);
  // Empty input gives 0, and a null pointer is accepted with length 0.
  EXPECT_EQ(ComputeCRC8(nullptr, 0, 0x07), 0);
}

}  // namespace
