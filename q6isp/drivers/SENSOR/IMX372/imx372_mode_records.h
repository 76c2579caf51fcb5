// The IMX372's mode records and read-out windows as compile-time tables, for the constant tables
// and the generator of the synthetic register lists. Internal to the IMX372 folder.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX372/imx372_tables.h"

namespace imx372::records {

// Describes each mode once and expands it into a full configuration record for either table. Where
// the two tables may differ a row holds a pair, table A first, and Record picks one half by its
// table argument. kWindows runs parallel to kShapes, so a mode number must mean the same row in
// both.
struct Shape {
  uint16_t width, height;
  uint8_t binned;
  uint16_t maxRate[2];  ///< Tables A and B, frames a second × 256.
  uint16_t minRate[2];
  uint32_t lineLength;
  uint32_t frameLength[2];
  uint16_t x, y;
  uint32_t index[2];
};
// Mode 9 shows why rates and list numbers are pairs: table A has 7677 / 256, about 30 frames a
// second, with register list 10, while table B has 15344 / 256, about 60, with list 9.
inline constexpr Shape kShapes[kModes] = {
    {4224, 3024, 0, {15362, 15362}, {190, 188}, 4128, {3236, 3198}, 0, 0, {0, 0}},
    {4032, 3024, 0, {15362, 15362}, {190, 188}, 4128, {3236, 3198}, 96, 0, {1, 1}},
    {4224, 2376, 0, {15362, 15362}, {190, 188}, 4128, {3236, 3198}, 0, 324, {2, 2}},
    {2112, 1188, 1, {61409, 61409}, {354, 350}, 2216, {1508, 1488}, 0, 324, {3, 3}},
    {4224, 2376, 0, {30735, 30735}, {303, 299}, 2592, {2576, 2544}, 0, 324, {4, 4}},
    {4224, 2376, 0, {30725, 30725}, {314, 310}, 2496, {2676, 2644}, 0, 324, {5, 5}},
    {4224, 6048, 0, {7682, 7682}, {190, 188}, 4128, {6472, 6396}, 0, 0, {6, 6}},
    {4224, 4768, 0, {15375, 15375}, {314, 310}, 2496, {5352, 5288}, 0, 320, {7, 7}},
    {2112, 1512, 1, {15362, 15362}, {354, 350}, 2216, {6028, 5956}, 0, 0, {8, 8}},
    {4224, 3024, 0, {7677, 15344}, {314, 310}, 2496, {5352, 5288}, 0, 0, {10, 9}},
    {4224, 6048, 0, {7682, 7682}, {314, 310}, 2496, {10704, 10576}, 0, 0, {10, 10}},
};

/// Table A (0) serves pixel-frequency index 1, table B (1) any other.
inline constexpr sCImageSensorConfig Record(uint32_t mode, unsigned table) {
  // Neither argument is checked: mode must be below kModes and table 0 or 1. One binned flag fills
  // both directions, so no mode is binned in just one.
  const Shape& s = kShapes[mode];
  return sCImageSensorConfig{
      .sensorId = kChipId,
      .width = s.width,
      .height = s.height,
      .hBinning = s.binned,
      .vBinning = s.binned,
      .modeBytes = {0x00, 0x01},
      .maxFrameRate = s.maxRate[table],
      .minFrameRate = s.minRate[table],
      .lineLength = s.lineLength,
      .frameLength = s.frameLength[table],
      .pixelClock = table == 0 ? kClockA : kClockB,
      .settingsIndex = s.index[table],
      .blackLevel = 16,
      .secondModeWord = 5,
      .modeFlags = 2,  // The LPDP link setting.
      .readoutX = s.x,
      .readoutY = s.y,
      .masterClock = 0x0100'041E,
      .pixelFormat = kFEPixelFormatRaw10,
  };
}

// Ends are inclusive and the last column is the row alignment. Mode 3 needs rows 324 to 2699;
// widened to multiples of 16 they become 320 to 2703, and the 4 extra rows at the top are 2 binned
// rows of crop.
inline constexpr ReadoutWindow kWindows[kModes] = {
    {0, 4223, 0, 3023, 0, 0, 4, 4},    {96, 4127, 0, 3023, 0, 0, 4, 4},
    {0, 4223, 324, 2699, 0, 0, 4, 4},  {0, 4223, 320, 2703, 0, 2, 8, 16},
    {0, 4223, 320, 2703, 0, 4, 4, 16}, {0, 4223, 320, 2703, 0, 4, 4, 16},
    {0, 4223, 0, 3023, 0, 0, 4, 16},   {0, 4223, 320, 2703, 0, 0, 4, 16},
    {0, 4223, 0, 3023, 0, 0, 4, 4},    {0, 4223, 0, 3023, 0, 0, 4, 4},
    {0, 4223, 0, 3023, 0, 0, 4, 16},
};

}  // namespace imx372::records
