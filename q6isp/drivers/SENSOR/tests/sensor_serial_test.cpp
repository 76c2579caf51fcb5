#include "q6isp/drivers/SENSOR/sensor_serial.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/common/misc/SysUtil.h"

namespace {

using sensor_kit::SerialFromModuleBytes;

struct SerialCase {
  uint8_t bytes[11];
  const char* text;
  uint32_t result;
};

// Texts worked out by hand: 0x06B65AE9 = 112,614,121 is 2G9721 in base 34, and so on.
const SerialCase kCases[] = {
    {{0x06, 0xB6, 0x5A, 0xE9, 0x6F, 0x02, 0x2F, 0x33, 0x82, 0x61, 0x16}, "2G97215F3A7K0P4RU", 0},
    // The same with the last symbol moved off its check.
    {{0x06, 0xB6, 0x5A, 0xE9, 0x6F, 0x02, 0x2F, 0x33, 0x82, 0x61, 0x17}, "2G97215F3A7K0P4RV", 1},
    // 34^6 = 1,544,804,416 needs a seventh digit: the leading one has no symbol.
    {{0x5C, 0x13, 0xD8, 0x40, 0, 0, 0, 0, 0, 0, 0}, "?0000000000000000", 1},
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "00000000000000000", 0},
};

TEST(SensorSerial, BuildsTextAndChecksTheLastSymbol) {
  for (const SerialCase& c : kCases) {
    char text[18];
    EXPECT_EQ(SerialFromModuleBytes(c.bytes, text), c.result) << c.text;
    EXPECT_EQ(std::strncmp(text, c.text, 17), 0) << text << " vs " << c.text;
    EXPECT_EQ(text[17], '\0');
  }
}

TEST(SensorSerial, CheckSymbolWeightsThreeOneFromTheEnd) {
  char check = 0;
  // "A1": 1 x 3 + 10 x 1 = 13, 34 - 13 = 21 -> 'M'.
  ASSERT_TRUE(sensor_kit::SerialCheckSymbol("A1", 2, &check));
  EXPECT_EQ(check, 'M');
  ASSERT_TRUE(sensor_kit::SerialCheckSymbol("", 0, &check));
  EXPECT_EQ(check, '0');
  EXPECT_FALSE(sensor_kit::SerialCheckSymbol("AI", 2, &check));  // I is not a symbol.
}

TEST(Base34SNString, ClearsItsFieldAndAnswersWhetherTheCheckHolds) {
  for (const SerialCase& c : kCases) {
    char field[24];
    std::memset(field, 0x55, sizeof field);
    EXPECT_EQ(Base34SNString(c.bytes, field, 20), c.result == 0) << c.text;
    EXPECT_EQ(std::string(field), c.text);
    EXPECT_EQ(field[18], '\0') << "the first size bytes are cleared";
    EXPECT_EQ(field[19], '\0');
    EXPECT_EQ(field[20], 0x55) << "nothing past the field";
  }
  // A field too small for the text is cleared and nothing else written.
  char small[18];
  std::memset(small, 0x55, sizeof small);
  EXPECT_FALSE(Base34SNString(kCases[0].bytes, small, 10));
  EXPECT_EQ(small[0], '\0');
  EXPECT_EQ(small[9], '\0');
  EXPECT_EQ(small[10], 0x55);
}

}  // namespace
