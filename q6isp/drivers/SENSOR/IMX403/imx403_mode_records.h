// The IMX403's mode records and read-out windows as compile-time tables, for the constant tables
// and the generator of the synthetic register lists. Internal to the IMX403 folder.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX403/imx403_tables.h"
#include "q6isp/drivers/SENSOR/IMX403/wire/imx403.h"

namespace imx403::records {

// Holds what differs between the nine modes, from which Record builds the full sensor records with
// the shared clock, chip id and link values filled in. kShapes and kWindows are parallel tables
// indexed by mode number, so an entry added or moved in one must be matched in the other.
struct Shape {
  uint16_t width, height;
  uint8_t binned;
  uint16_t maxRate, minRate;  ///< Frames a second × 256.
  uint32_t lineLength, frameLength;
  uint16_t x, y;
};
// The rates are scaled by 256: 15357 is 59.99 frames a second and 61437 is 239.99.
constexpr Shape kShapes[kModes] = {
    {4224, 3176, 0, 15357, 256, 2532, 6716, 0, 0},
    {4224, 6336, 0, 7672, 256, 2532, 13428, 0, 4},
    {4224, 2376, 0, 15357, 256, 2532, 6716, 0, 400},
    {4224, 3176, 0, 7677, 512, 5936, 5728, 0, 0},
    {2112, 1188, 1, 61437, 256, 2476, 1716, 0, 400},
    {4224, 2376, 0, 30717, 256, 2532, 3358, 0, 400},
    {2112, 1588, 1, 15357, 256, 2476, 6868, 0, 0},
    {4224, 6048, 0, 7672, 256, 2532, 13428, 0, 76},
    {4032, 3024, 0, 15357, 256, 2532, 6716, 96, 80},
};

// One `binned` byte feeds both directions, and settingsIndex equals the mode, which ties a mode to
// its register list.
inline constexpr sCImageSensorConfig Record(uint32_t mode) {
  const Shape& s = kShapes[mode];
  return sCImageSensorConfig{
      .sensorId = kChipId,
      .width = s.width,
      .height = s.height,
      .hBinning = s.binned,
      .vBinning = s.binned,
      .modeBytes = {kModeConstant & 0xFF, kModeConstant >> 8},
      .maxFrameRate = s.maxRate,
      .minFrameRate = s.minRate,
      .lineLength = s.lineLength,
      .frameLength = s.frameLength,
      .pixelClock = kPixelClock,
      .settingsIndex = mode,
      .blackLevel = 16,
      .secondModeWord = kSecondModeWord,
      .modeFlags = kLinkSetting,
      .readoutX = s.x,
      .readoutY = s.y,
      .masterClock = kStrobeClockWord,
      .pixelFormat = kFEPixelFormatRaw10,
  };
}

// Mode 7 reads rows 64 to 3111, 3048 in all; less 12 at each edge that leaves 3024, half its
// record's height of 6048.
inline constexpr imx343::ReadoutWindow kWindows[kModes] = {
    {0, 4223, 0, 3175, 0, 0}, {0, 4223, 0, 3175, 0, 4},   {0, 4223, 400, 2775, 0, 0},
    {0, 4223, 0, 3175, 0, 0}, {0, 4223, 400, 2775, 0, 0}, {0, 4223, 400, 2775, 0, 0},
    {0, 4223, 0, 3175, 0, 0}, {0, 4223, 64, 3111, 0, 12}, {0, 4223, 80, 3111, 96, 0},
};

}  // namespace imx403::records
