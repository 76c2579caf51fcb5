// The flashes' colour computation on its own: the module LED calibration's acceptance, the
// temperature rows and the blend curve, a host's tables refused whole. Expected values are worked
// out here from the tables and rules.
#include "q6isp/drivers/STROBE/flash_color.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "q6isp/drivers/STROBE/wire/lm3566_tables.h"

namespace q6isp::strobe {
namespace {

struct CalibrationCase {
  const char* what;
  std::vector<uint8_t> bytes;
  uint32_t platform;
  bool exact;
  uint8_t version;
  uint8_t valid;
};

/// Words 0x2800, 0x0C00, 0x1800, 0x2400 (sum 0x7000), little-endian, after the head byte.
std::vector<uint8_t> Record(uint8_t head, uint16_t checksum, size_t length = 12) {
  std::vector<uint8_t> b = {head,
                            0,
                            0x00,
                            0x28,
                            0x00,
                            0x0C,
                            0x00,
                            0x18,
                            0x00,
                            0x24,
                            static_cast<uint8_t>(checksum),
                            static_cast<uint8_t>(checksum >> 8)};
  b.resize(length);
  return b;
}

TEST(LedCalibration, IsTakenOnlyWhenPresentWholeInRangeAndSummed) {
  const CalibrationCase cases[] = {
      {"version 1", Record(0x81, 0, 10), 174, false, 1, 1},
      {"version 1, nine bytes", Record(0x81, 0, 9), 174, false, 1, 0},
      {"not present", Record(0x01, 0, 10), 174, false, 1, 0},
      {"version 2 summed", Record(0x82, 0x7000), 174, false, 2, 1},
      {"version 2 one off", Record(0x82, 0x7001), 174, false, 2, 0},
      {"version 2 one off, early platform", Record(0x82, 0x7001), 81, false, 2, 1},
      {"version 2 one off, exact chip", Record(0x82, 0x7001), 81, true, 2, 0},
      {"version 2 without its checksum", Record(0x82, 0x7000, 11), 174, false, 2, 0},
      {"word 1 out of platform 162's range", Record(0x81, 0, 10), 162, false, 1, 0},
  };
  for (const CalibrationCase& c : cases) {
    uint8_t version = 0xEE;
    uint8_t valid = 0xEE;
    float values[4] = {9.0f, 9.0f, 9.0f, 9.0f};
    DecodeLEDCalibration({c.bytes.data(), c.bytes.size(), c.platform, c.exact}, version, valid,
                         values);
    EXPECT_EQ(version, c.version) << c.what;
    EXPECT_EQ(valid, c.valid) << c.what;
    if (valid != 0) {
      EXPECT_FLOAT_EQ(values[0], 0.375f) << c.what;
      EXPECT_FLOAT_EQ(values[3], 0.1875f) << c.what;
    } else {
      EXPECT_EQ(values[0], 9.0f) << c.what << ": the values stay";
    }
  }
}

TEST(LedCalibration, ASumOfExactly0x10000IsNeverValid) {
  // Words 0x6000, 0x2000, 0x4000, 0x4000: 0x10000, not above it, so not reduced.
  const std::vector<uint8_t> b = {0x82, 0, 0x00, 0x60, 0x00, 0x20, 0x00, 0x40, 0x00, 0x40, 0, 0};
  uint8_t version = 0;
  uint8_t valid = 1;
  float values[4] = {};
  DecodeLEDCalibration({b.data(), b.size(), 174, false}, version, valid, values);
  EXPECT_EQ(valid, 0u);
}

class Lm3566Color : public testing::Test {
 protected:
  Lm3566Color() {
    EXPECT_TRUE(color.ColorTableSet(lm3566::kColorCctMin, lm3566::kColorCctMax, lm3566::kColorRows,
                                    lm3566::kColorTable.data()));
    EXPECT_TRUE(color.LumaTableSet(lm3566::kLumaWarmReference, lm3566::kLumaRows,
                                   lm3566::kLumaTable.data()));
  }
  CFlashColor color{kLM3566Scales, 0.35f};
};

TEST_F(Lm3566Color, TheBuiltInTableDerivesItsBoundsAndReferences) {
  EXPECT_EQ(color.Row(color.FlashColumn().first).cct, 3500u);
  EXPECT_EQ(color.Row(color.FlashColumn().last).cct, 5000u);
  EXPECT_EQ(color.Row(color.PreColumn().first).cct, 3500u);
  EXPECT_EQ(color.FlashColumn().maxWord, 0x5000u);
  EXPECT_EQ(color.PreColumn().maxWord, 0x2200u);
  EXPECT_EQ(color.ReferenceMa(), 949u);
  EXPECT_FLOAT_EQ(color.FlashColumn().referenceShare, 292.0f / 960.0f);
  EXPECT_FLOAT_EQ(color.PreColumn().referenceShare, 14.0f / 50.0f);
}

TEST_F(Lm3566Color, AHalfStepRoundsUpAndTheRowsClampToTheRange) {
  EXPECT_EQ(color.RowOf(3525), 21);
  EXPECT_EQ(color.RowOf(3524), 20);
  uint16_t pre = 0;
  uint16_t str = 0;
  for (uint32_t cct : {2500u, 3000u, 3499u}) {
    color.Map(cct, 0, &pre, &str);
    EXPECT_EQ(str, 0x3818u) << cct;
    EXPECT_EQ(pre, 0x1909u) << cct;
  }
  uint32_t luminance[2];
  color.Luminance(eCodeKind::kFlash, 0x5000, luminance);
  EXPECT_EQ(luminance[0], 1000u) << "the reference current itself";
}

TEST(FlashBlend, FollowsItsFourPointsAndHoldsBeyond) {
  EXPECT_FLOAT_EQ(BlendWeight(0.0f), 1.0f);
  EXPECT_FLOAT_EQ(BlendWeight(0.5f), 0.75f);
  EXPECT_FLOAT_EQ(BlendWeight(1.0f), 0.5f);
  EXPECT_FLOAT_EQ(BlendWeight(2.0f), 0.25f);
  EXPECT_FLOAT_EQ(BlendWeight(3.5f), 0.125f);
  EXPECT_FLOAT_EQ(BlendWeight(10000.0f), 0.0f);
}

TEST(FlashTables, ARefusedTableKeepsTheOneInstalled) {
  CFlashColor color{kLM3566Scales, 0.35f};
  ASSERT_TRUE(color.ColorTableSet(3500, 5000, lm3566::kColorRows, lm3566::kColorTable.data()));
  std::vector<sColorRow> big(kColorRowsMax + 1, lm3566::kColorTable[0]);
  EXPECT_FALSE(color.ColorTableSet(3500, 5000, static_cast<uint16_t>(big.size()), big.data()));
  EXPECT_FALSE(color.ColorTableSet(3500, 5000, 1, big.data()));
  EXPECT_FALSE(color.LumaTableSet(0, lm3566::kLumaRows, lm3566::kLumaTable.data()));
  EXPECT_EQ(color.RowCount(), lm3566::kColorRows);
  EXPECT_EQ(color.FlashColumn().maxWord, 0x5000u);
}

}  // namespace
}  // namespace q6isp::strobe
