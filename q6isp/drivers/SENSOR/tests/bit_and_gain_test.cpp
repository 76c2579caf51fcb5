/*
 * Checks two helpers with figures worked out by hand: a reader that hands out bits most
 * significant first, and two gain conversions. Each conversion answers a code and overwrites the
 * gain passed in with the one that the code achieves, so the tests compare both.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/drivers/SENSOR/gain_code.h"
#include "q6isp/drivers/SENSOR/msb_bit_reader.h"

namespace {

TEST(MsbBitReader, ReadsAcrossBytesAndStopsAtTheEnd) {
  const uint8_t data[] = {0xA5, 0x3C, 0xFF};
  sensor_kit::CMsbBitReader reader(data, sizeof data);
  uint32_t value = 0;
  ASSERT_TRUE(reader.Read(4, &value));
  EXPECT_EQ(value, 0xAU);
  ASSERT_TRUE(reader.Read(8, &value));
  EXPECT_EQ(value, 0x53U);
  // The low nibble of 0x3C and the top six bits of 0xFF: 1100 111111 is 0x33F.
  ASSERT_TRUE(reader.Read(10, &value));
  EXPECT_EQ(value, 0x33FU);
  // A failed read consumes nothing and leaves value alone, so the two bits can still be read
  // afterwards.
  EXPECT_FALSE(reader.Read(3, &value));  // Two bits left.
  EXPECT_EQ(value, 0x33FU);
  ASSERT_TRUE(reader.Read(2, &value));
  EXPECT_EQ(value, 3U);
  EXPECT_FALSE(reader.Read(1, &value));
}

TEST(MsbBitReader, StartsAtAGivenBitOfAByte) {
  const uint8_t data[] = {0x00, 0x2F, 0x80};
  sensor_kit::CMsbBitReader reader(data, sizeof data, 1, 5);  // Bit 5 of byte 1: 1 0 1 1 1 1 1.
  uint32_t value = 0;
  ASSERT_TRUE(reader.Read(7, &value));
  EXPECT_EQ(value, 0x5FU);
}

TEST(GainCode, ReciprocalCodesWithTheStepBack) {
  struct Case {
    uint16_t asked, code, achieved;
  };
  // achieved = 65536 / (256 - code), worked out by hand.
  const Case cases[] = {{256, 0, 256},     {300, 38, 300},   {2048, 224, 2048}, {640, 153, 636},
                        {4000, 224, 2048}, {1000, 190, 992}, {100, 0, 256},     {0, 0, 256}};
  // For 640, 256 - 65536 / 640 = 153.6 gives code 153, and 65536 / 103 gives 636.
  for (const Case& c : cases) {
    uint16_t gain = c.asked;
    EXPECT_EQ(sensor_kit::ReciprocalGainCode(gain), c.code) << c.asked;
    EXPECT_EQ(gain, c.achieved) << c.asked;
  }
}

TEST(GainCode, TableWalkTakesTheEntryBeforeTheFirstLargerSuccessor) {
  // Entries 13-17 of a table whose gains dip at code 16.
  const sensor_kit::GainStep table[] = {{0, 256},  {13, 475}, {14, 493},  {15, 507},
                                        {16, 502}, {17, 538}, {127, 4092}};
  struct Case {
    uint16_t asked, code, achieved;
  };
  // 505 stops before 507, at code 14. For 507 neither 507 nor 502 is larger, so the walk goes on
  // to code 16.
  const Case cases[] = {
      {256, 0, 256}, {505, 14, 493}, {507, 16, 502}, {5000, 127, 4092}, {100, 0, 256}};
  for (const Case& c : cases) {
    uint16_t gain = c.asked;
    EXPECT_EQ(sensor_kit::GainTableCode(table, std::size(table), gain), c.code) << c.asked;
    EXPECT_EQ(gain, c.achieved) << c.asked;
  }
}

}  // namespace
