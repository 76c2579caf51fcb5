// The IMX503's mode records and read-out windows as compile-time tables, for the constant tables
// and the generator of the synthetic register lists. Internal to the IMX503 folder.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX403/wire/imx403.h"
#include "q6isp/drivers/SENSOR/IMX503/imx503_tables.h"

namespace imx503::records {

struct Shape {
  uint16_t width, height;
  uint8_t binned;
  uint16_t maxRate, minRate;  ///< Frames a second × 256.
  uint32_t lineLength, frameLength;
  uint16_t x, y;
};
inline constexpr Shape kShapes[kModes] = {
    {4224, 3176, 0, 30717, 114, 2200, 3864, 0, 0},
    {4224, 6336, 0, 15357, 114, 2200, 7724, 0, 4},
    {4224, 3176, 0, 15357, 114, 2200, 7724, 0, 0},
    {4224, 3176, 0, 15357, 75, 3328, 5108, 0, 0},
    {4224, 3176, 0, 15357, 75, 3328, 5108, 0, 0},
    {4224, 6336, 0, 7677, 75, 3328, 10216, 0, 4},
    {4224, 3176, 0, 7677, 75, 3328, 10216, 0, 0},
    {2112, 1188, 1, 61437, 106, 2368, 1792, 0, 400},
    {2112, 1188, 1, 30717, 114, 2200, 3864, 0, 400},
    {4224, 3176, 0, 7677, 63, 3976, 8548, 0, 0},
    {2112, 1188, 1, 30717, 69, 3616, 2348, 0, 400},
    {4224, 2376, 0, 30717, 114, 2200, 3864, 0, 400},
    {4224, 6048, 0, 15357, 114, 2200, 7724, 0, 76},
    {4224, 6048, 0, 7672, 114, 2200, 15470, 0, 76},
    {4224, 2376, 0, 15357, 114, 2200, 7728, 0, 400},
    {4224, 4768, 0, 15349, 114, 2200, 7728, 0, 396},
    {2112, 1512, 1, 15357, 106, 2368, 7180, 0, 76},
    {4224, 6336, 0, 7677, 75, 3328, 10216, 0, 4},
    {4224, 6336, 0, 7677, 75, 3328, 10216, 0, 4},
    {4224, 6352, 0, 7677, 20, 13104, 6356, 0, 0},
    {4032, 3024, 0, 30717, 114, 2200, 3864, 96, 80},
};

/// Mode 13 uses mode 1's register list; every other mode its own.
inline constexpr uint32_t SettingsIndexOf(uint32_t mode) { return mode == 13 ? 1 : mode; }

inline constexpr sCImageSensorConfig Record(uint32_t mode) {
  const Shape& s = kShapes[mode];
  return sCImageSensorConfig{
      .sensorId = kChipId,
      .width = s.width,
      .height = s.height,
      .hBinning = s.binned,
      .vBinning = s.binned,
      .modeBytes = {0x00, 0x01},  // The IMX403's constant 256.
      .maxFrameRate = s.maxRate,
      .minFrameRate = s.minRate,
      .lineLength = s.lineLength,
      .frameLength = s.frameLength,
      .pixelClock = kPixelClock,
      .settingsIndex = SettingsIndexOf(mode),
      .blackLevel = 16,
      .secondModeWord = 5,
      .modeFlags = 2,  // The LPDP link setting.
      .readoutX = s.x,
      .readoutY = s.y,
      .masterClock = 0x0100'041E,
      .pixelFormat = mode == 9 ? kFEPixelFormatRaw12 : kFEPixelFormatRaw10,
  };
}

inline constexpr imx343::ReadoutWindow kFull{0, 4223, 0, 3175, 0, 0};
inline constexpr imx343::ReadoutWindow kSifr4{0, 4223, 0, 3175, 0, 4};
inline constexpr imx343::ReadoutWindow k400{0, 4223, 400, 2775, 0, 0};
inline constexpr imx343::ReadoutWindow kWindows[kModes] = {
    kFull,
    kSifr4,
    kFull,
    kFull,
    kFull,
    kSifr4,
    kFull,
    k400,
    k400,
    kFull,
    k400,
    k400,
    {0, 4223, 64, 3111, 0, 12},
    {0, 4223, 64, 3111, 0, 12},
    k400,
    {0, 4223, 384, 2791, 0, 12},
    {0, 4223, 64, 3111, 0, 6},
    kSifr4,
    kSifr4,
    {0, 4223, 0, 6351, 0, 0},
    {0, 4223, 80, 3111, 96, 0},
};

}  // namespace imx503::records
