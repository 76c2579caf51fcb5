// The IMX514's mode records as its register lists give them, against the chip's mode table
// written out here row by row.
#include <cstdint>

#include <gtest/gtest.h>

#include "q6isp/drivers/SENSOR/IMX514/imx514_mode_table.h"

namespace {

struct Row {
  uint16_t width, height;
  uint8_t binning;
  uint32_t lineLength, frameLength;
  uint16_t maxRate, minRate;
  uint16_t x, y;
  bool sifr;
};

constexpr Row kTable[kIMX514ModeCount] = {{4032, 3024, 0, 4712, 3608, 15359, 212, 0, 0, false},
                                          {3136, 2352, 0, 4712, 3608, 15359, 212, 448, 336, false},
                                          {4032, 2272, 0, 4712, 3608, 15359, 212, 0, 376, false},
                                          {2016, 1136, 1, 4944, 1720, 30706, 202, 0, 376, false},
                                          {4032, 6048, 0, 4712, 7216, 7679, 212, 0, 0, true},
                                          {3136, 4704, 0, 4712, 7216, 7679, 212, 448, 336, true},
                                          {4032, 4544, 0, 4712, 7216, 7679, 212, 0, 376, true},
                                          {2016, 1512, 1, 4944, 3440, 15353, 202, 0, 0, false}};

TEST(Imx514ModeTable, TheListsParseBackIntoTheChipsModes) {
  imx514::ModeTable table;
  table.InitConfigList(sIMX514ConfigSettingList, kIMX514ModeCount);
  table.ParseSensorConfig(sIMX514ConfigSettingList, kIMX514ModeCount);
  for (unsigned mode = 0; mode < kIMX514ModeCount; ++mode) {
    SCOPED_TRACE(mode);
    const Row& row = kTable[mode];
    const sCImageSensorConfig& m = *table.Mode(mode);
    EXPECT_EQ(sIMX514ConfigSettingList[mode].length, 2u * 106);
    EXPECT_EQ(m.sensorId, 0x514u);
    EXPECT_EQ(m.width, row.width);
    EXPECT_EQ(m.height, row.height);
    EXPECT_EQ(m.hBinning, row.binning);
    EXPECT_EQ(m.vBinning, row.binning);
    EXPECT_EQ(m.lineLength, row.lineLength);
    EXPECT_EQ(m.frameLength, row.frameLength);
    EXPECT_EQ(m.maxFrameRate, row.maxRate);
    EXPECT_EQ(m.minFrameRate, row.minRate);
    EXPECT_EQ(m.readoutX, row.x);
    EXPECT_EQ(m.readoutY, row.y);
    EXPECT_EQ(table.Sifr(mode), row.sifr);
    EXPECT_EQ(m.pixelClock, 1'020'000'000u);
    EXPECT_EQ(m.settingsIndex, mode);
    EXPECT_EQ(m.modeBytes[0], 0);
    EXPECT_EQ(m.modeBytes[1], 1);
    EXPECT_EQ(m.blackLevel, 16);
    EXPECT_EQ(m.secondModeWord, 5);
    EXPECT_EQ(m.modeFlags, 1u);
    EXPECT_EQ(m.masterClock, 0x0100041Eu);
    EXPECT_EQ(m.pixelFormat, kFEPixelFormatRaw10);
    EXPECT_EQ(table.List(mode)->table, sIMX514ConfigSettingList[mode].table);
  }
  EXPECT_EQ(table.Mode(8), nullptr);
  EXPECT_FALSE(table.Sifr(8));
  EXPECT_EQ(table.List(8), nullptr);
}

TEST(Imx514ModeTable, ParsingAgainStartsFromAClearedTable) {
  imx514::ModeTable table;
  table.ParseSensorConfig(sIMX514ConfigSettingList, kIMX514ModeCount);
  table.ParseSensorConfig(sIMX514ConfigSettingList, 2);
  EXPECT_EQ(table.Mode(1)->width, 3136);
  EXPECT_EQ(table.Mode(4)->height, 0) << "a mode no list gave is empty";
  EXPECT_FALSE(table.Sifr(4));
}

}  // namespace
