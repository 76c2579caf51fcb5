// The mode records of the IMX405 family: every mode has the sensor id, the words 16 and 5, flag
// word 1, the 12 MHz master clock (1,056 MHz / 4 / 22), RAW10 and a 1,020 MHz pixel clock.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"

/// Link-rate codes in 200 kHz units; the IMX505 uses the same five.
extern const uint16_t _IMX405_ALPDP_Freq[CImageSensorIMX405::kAgileRates];

inline constexpr uint32_t kIMX405PixelClock = 1'020'000'000;
inline constexpr uint32_t kIMX405MasterClock = 0x0100'0416;

constexpr sCImageSensorConfig Imx405FamilyMode(uint32_t chip, uint32_t index, uint16_t width,
                                               uint16_t height, uint8_t binned, uint16_t maxRate,
                                               uint16_t minRate, uint32_t lineLength,
                                               uint32_t frameLength, uint16_t x, uint16_t y) {
  return {.sensorId = chip,
          .width = width,
          .height = height,
          .hBinning = binned,
          .vBinning = binned,
          .modeBytes = {0, 1},
          .maxFrameRate = maxRate,
          .minFrameRate = minRate,
          .lineLength = lineLength,
          .frameLength = frameLength,
          .pixelClock = kIMX405PixelClock,
          .settingsIndex = index,
          .blackLevel = 16,
          .secondModeWord = 5,
          .modeFlags = 1,
          .readoutX = x,
          .readoutY = y,
          .masterClock = kIMX405MasterClock,
          .pixelFormat = kFEPixelFormatRaw10};
}

constexpr sCImageSensorConfig Imx405Mode(uint32_t index, uint16_t width, uint16_t height,
                                         uint8_t binned, uint16_t maxRate, uint16_t minRate,
                                         uint32_t lineLength, uint32_t frameLength, uint16_t x,
                                         uint16_t y) {
  return Imx405FamilyMode(0x405, index, width, height, binned, maxRate, minRate, lineLength,
                          frameLength, x, y);
}
