// The checks and text forms of calibration data, against values worked out by hand.
#include "vrn/core/utilities.h"

#include <array>
#include <string>

#include <gtest/gtest.h>

namespace {

std::span<const std::byte> BytesOf(std::string_view text) { return std::as_bytes(std::span(text)); }

TEST(Utilities, PowersOfTwo) {
  const std::pair<int, uint32_t> cases[] = {{3, 4}, {4, 4},  {5, 8},   {1, 1},
                                            {0, 2}, {-7, 2}, {10, 16}, {1 << 30, 1u << 30}};
  for (const auto [value, power] : cases) EXPECT_EQ(MGB2(value), power) << value;
}

TEST(Utilities, CrcOfTheCheckString) {
  EXPECT_EQ(CRC32(BytesOf("123456789")), 0xFC891918u);
  EXPECT_EQ(CRC32({}), 0u);
}

TEST(Utilities, HammingCodeFindsOneErrorAndDetectsTwo) {
  // Data bit 0 sits at position 3, so parity bits 0 and 1 are set, and so is the overall bit.
  constexpr uint8_t kCode = 0x83;
  std::array data{std::byte{0x01}};
  EXPECT_EQ(eccCheck8(data, kCode), 0);

  data[0] = std::byte{0x00};
  EXPECT_EQ(eccCheck8(data, kCode), 3);
  uint8_t code = kCode;
  EXPECT_TRUE(eccFix8(data, &code, 3));
  EXPECT_EQ(data[0], std::byte{0x01});
  EXPECT_EQ(code, kCode);

  data[0] = std::byte{0x02};
  EXPECT_EQ(eccCheck8(data, kCode), -1);

  // A wrong parity bit is found at its own position and mended in the code.
  data[0] = std::byte{0x01};
  EXPECT_EQ(eccCheck8(data, kCode ^ 0x02), 2);
  code = kCode ^ 0x02;
  EXPECT_TRUE(eccFix8(data, &code, 2));
  EXPECT_EQ(code, kCode);
  EXPECT_EQ(eccCheck8(data, kCode ^ 0x80), 0);  // Only the overall bit is wrong.
}

TEST(Utilities, HammingFixRefusesPositionsOutsideTheData) {
  std::array data{std::byte{0x01}};
  uint8_t code = 0x83;
  for (const int position : {-1, 0, 4 + 8 + 1, 13, 40}) {
    EXPECT_FALSE(eccFix8(data, &code, position)) << position;
  }
  EXPECT_FALSE(eccFix8({}, &code, 1));
  EXPECT_EQ(data[0], std::byte{0x01});
  EXPECT_EQ(code, 0x83);

  std::array<std::byte, 2> pair{};
  uint16_t wide = 0;
  EXPECT_TRUE(eccFix16(pair, &wide, 8));
  EXPECT_EQ(wide, 8);
  EXPECT_EQ(eccCheck16(pair, wide), 8);  // Parity bit 3 is the one error.
}

TEST(Utilities, BaseThirtyFourLeastSignificantDigitFirst) {
  std::array<char, 8> text{};
  const std::array thirty_five{std::byte{35}};
  EXPECT_EQ(stringDecodeBase34(thirty_five, text), 2);
  EXPECT_EQ(std::string(text.data(), 2), "11");
  const std::array thirty_three{std::byte{33}};
  EXPECT_EQ(stringDecodeBase34(thirty_three, text), 1);
  EXPECT_EQ(text[0], 'Z');
  // 0x0100 = 256 = 7 x 34 + 18: "J" is the 18th letter-digit, as I and O are skipped.
  const std::array two_fifty_six{std::byte{0x00}, std::byte{0x01}};
  EXPECT_EQ(stringDecodeBase34(two_fifty_six, text), 2);
  EXPECT_EQ(std::string(text.data(), 2), "J7");
  EXPECT_EQ(stringDecodeBase34(two_fifty_six, std::span(text).first(1)), 1);

  const std::array<std::byte, 17> too_long{};
  EXPECT_EQ(stringDecodeBase34(too_long, text), -2);
  EXPECT_EQ(stringDecodeBase34(std::array<std::byte, 16>{}, text), 0);
}

TEST(Utilities, FloatTextNeverCarriesIntoTheWholePart) {
  const struct {
    float value;
    int precision;
    const char* text;
  } cases[] = {
      {-2.5f, 2, "-2.50"},
      {0.004f, 2, "0"},
      {0.0f, -1, "0"},
      {1.25f, -1, "1.250000"},
      {3.0f, 0, "3"},
      {0.9999f, 2, "0.99"},
      {1.5f, 25, "1.5000000000000000000"},
      {1e20f, 2, "!OVERFLOW!"},
  };
  for (const auto& c : cases) {
    char buffer[kFtoaSize];
    EXPECT_STREQ(ftoa(buffer, c.precision, c.value), c.text) << c.value << " " << c.precision;
  }
}

}  // namespace
