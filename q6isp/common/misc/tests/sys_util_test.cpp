// The system utilities' pure helpers against the rules they implement: pixel formats and the raw
// buffer size, the sensor configuration mode, the integer parser, the XOR digest and the serial
// text's bounds.
#include <cstring>

#include <gtest/gtest.h>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/FE/CDMADrv.h"

namespace {

TEST(SysUtil, PixelBitsByFormat) {
  const struct {
    uint32_t format, raw, host, dma;
  } rows[] = {
      {0, 8, 8, 8},   {1, 10, 8, 10}, {2, 12, 0, 12}, {3, 14, 0, 14}, {4, 0, 0, 16},
      {15, 16, 0, 0}, {16, 0, 0, 8},  {17, 0, 0, 10}, {18, 0, 10, 8}, {19, 0, 10, 10},
      {20, 0, 0, 8},  {21, 0, 0, 10}, {25, 0, 10, 0}, {26, 0, 10, 0}, {40, 0, 0, 0},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(RawPixelCountGet(static_cast<eFEPixelFormat>(r.format)), r.raw) << r.format;
    EXPECT_EQ(PixelBitCountGet(r.format), r.host) << r.format;
    EXPECT_EQ(DMAPixelCountGet(static_cast<eDMAPixelFormat>(r.format)), r.dma) << r.format;
  }
  EXPECT_EQ(BayerFirstPixelConvert(1), 0u);
  EXPECT_EQ(BayerFirstPixelConvert(2), 3u);
  EXPECT_EQ(BayerFirstPixelConvert(3), 2u);
  EXPECT_EQ(BayerFirstPixelConvert(0), 1u);
  EXPECT_EQ(BayerFirstPixelConvert(7), 1u);
  EXPECT_EQ(MaxStatSizeGet(), 11'643'480u);
}

TEST(SysUtil, RawBufferRowsArePaddedTo64Bytes) {
  // 4032 x 10 bits: 5,040 bytes packed, padded to 5,056; 8,064 unpacked.
  EXPECT_EQ(RawImageBufferSizeGet(4032, 1, kFEPixelFormatRaw10, 0), 5056u);
  EXPECT_EQ(RawImageBufferSizeGet(4032, 3, kFEPixelFormatRaw10, 1), 3u * 8064);
  EXPECT_EQ(RawImageBufferSizeGet(100, 2, kFEPixelFormatRaw10, 0), 256u);
  // 12 bits: 3 x 12 = 36 bits, 4 bytes and one more for the part byte (36 & 6 = 4).
  EXPECT_EQ(RawImageBufferSizeGet(3, 1, kFEPixelFormatRaw12, 0), 64u);
  // 14 bits unpacked: two bytes a pixel.
  EXPECT_EQ(RawImageBufferSizeGet(33, 1, kFEPixelFormatRaw14, 1), 128u);
  EXPECT_EQ(RawImageBufferSizeGet(4032, 10, static_cast<eFEPixelFormat>(7), 0), 0u);
}

TEST(SysUtil, SensorConfigMode) {
  const struct {
    uint16_t a, b;
    uint8_t c;
    bool d, e;
    uint32_t mode;
  } rows[] = {
      {1, 0, 4, false, false, 8},  {2, 2, 2, false, false, 12}, {0, 0, 1, false, true, 11},
      {1, 1, 2, true, true, 10},   {0, 0, 4, false, false, 0},  {1, 1, 2, false, false, 1},
      {0, 1, 2, false, false, 3},  {1, 1, 1, false, false, 4},  {1, 0, 1, false, false, 5},
      {0, 1, 1, false, false, 6},  {1, 1, 4, false, false, 7},  {0, 1, 4, false, false, 9},
      {1, 0, 3, false, false, 12},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(GetSensorConfigMode(r.a, r.b, r.c, r.d, r.e, true), r.mode)
        << r.a << " " << r.b << " " << int{r.c};
  }
}

TEST(SysUtil, NewAtoiParsesModulo32Bits) {
  const struct {
    const char* text;
    uint32_t value;
  } rows[] = {
      {"0x1aF", 431},    {"-12", 0xFFFFFFF4}, {"+7", 7},  {"abc", 0},
      {"12abc", 12},     {"0X10", 16},        {"++3", 3}, {"-+5", 0xFFFFFFFB},
      {"4294967297", 1}, {"0xg", 0},          {"", 0},    {"-0x10", 0xFFFFFFF0},
  };
  for (const auto& r : rows) EXPECT_EQ(NewAtoi(r.text), r.value) << r.text;
}

TEST(SysUtil, CRC16TruncatedFoldsTheXorOfWholeWords) {
  const uint32_t words[] = {0x12345678, 0x00010001, 0xFFFFFFFF};
  EXPECT_EQ(CRC16Truncated(words, 8, 8), 0x444C);
  // The shorter length counts, in whole words.
  EXPECT_EQ(CRC16Truncated(words, 11, 9), 0x444C);
  EXPECT_EQ(CRC16Truncated(words, 4, 12), (0x1234 ^ 0x5678));
  EXPECT_EQ(CRC16Truncated(words, 3, 12), 0);
  EXPECT_EQ(CRC16Truncated(words, 12, 12), (0x444C ^ 0xFFFF ^ 0xFFFF) & 0xFFFF);
}

TEST(SysUtil, SerialTextNeedsEighteenBytes) {
  const uint8_t zeros[11] = {};
  char text[32];
  std::memset(text, 'x', sizeof text);
  EXPECT_TRUE(Base34SNString(zeros, text, 18));
  EXPECT_STREQ(text, "00000000000000000");
  // Too small a field is cleared and nothing is written past it.
  std::memset(text, 'x', sizeof text);
  EXPECT_FALSE(Base34SNString(zeros, text, 17));
  for (int i = 0; i < 17; ++i) EXPECT_EQ(text[i], '\0') << i;
  EXPECT_EQ(text[17], 'x');
}

}  // namespace
