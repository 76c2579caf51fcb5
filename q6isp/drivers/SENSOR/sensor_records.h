// The records every image-sensor driver shares: a sensor mode of its constant mode table, what it
// reports about itself, and the board's description of the module a probe is handed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/FE/eFEPixelFormat.h"

/// One mode of a sensor driver; ConfigGet answers a pointer into the driver's table.
struct sCImageSensorConfig {
  uint32_t sensorId;  ///< The chip number in hexadecimal digits (0x229 for the IMX229).
  uint16_t width;     ///< Output pixels.
  uint16_t height;
  uint8_t hBinning;  ///< Non-zero when the mode bins in that direction.
  uint8_t vBinning;
  uint8_t modeBytes[2];   ///< Per driver (0 and 1 in most tables).
  uint16_t maxFrameRate;  ///< Frames a second, 8.8.
  /// Frames a second, 8.8; the base's MinEITGet answers this word as the minimum exposure.
  uint16_t minFrameRate;
  uint32_t lineLength;     ///< Main-clock cycles a line.
  uint32_t frameLength;    ///< Lines a frame at the maximum rate: the minimum frame length.
  uint32_t pixelClock;     ///< Hz.
  uint32_t settingsIndex;  ///< InitSettingsSet's argument for this mode.
  /// Pedestal of the raw data; HDRConfigGet reports it as the HDR line value.
  uint16_t blackLevel;
  uint16_t secondModeWord;  ///< Carried to the capture filter unchanged.
  uint32_t modeFlags;       ///< Per driver.
  uint16_t readoutX;        ///< Origin of the output window in the pixel array.
  uint16_t readoutY;
  /// Bits 0-7 divider B, 8-15 divider A, 24-31 clock source: input clock = source / A / B.
  uint32_t masterClock;
  eFEPixelFormat pixelFormat;
};
static_assert(sizeof(sCImageSensorConfig) == 52);
static_assert(offsetof(sCImageSensorConfig, hBinning) == 8 &&
              offsetof(sCImageSensorConfig, maxFrameRate) == 12 &&
              offsetof(sCImageSensorConfig, lineLength) == 16 &&
              offsetof(sCImageSensorConfig, settingsIndex) == 28 &&
              offsetof(sCImageSensorConfig, blackLevel) == 32 &&
              offsetof(sCImageSensorConfig, readoutX) == 40 &&
              offsetof(sCImageSensorConfig, pixelFormat) == 48);

/// What InfoGet reports of a sensor.
struct sCImageSensorInfo {
  uint32_t i2cAddress;
  uint32_t i2cSpeed;  ///< Hz.
  uint32_t driverWords[2];
  uint16_t word2048;  ///< 2048 in every driver.
  /// µs: 256,000,000 / the minimum frame rate of the mode (1,000,000 at one frame a second).
  uint32_t maxFrameDuration;
  sCImageSensorModuleInfo module;
  uint16_t driverPair[2];
  /// 0 for ordinary sensors, 1 or 2 for the infrared sensors that work with a projector.
  uint32_t sensorKind;
};
static_assert(sizeof(sCImageSensorInfo) == 184);
static_assert(offsetof(sCImageSensorInfo, word2048) == 16 &&
              offsetof(sCImageSensorInfo, maxFrameDuration) == 20 &&
              offsetof(sCImageSensorInfo, module) == 24 &&
              offsetof(sCImageSensorInfo, module.focus.id) == 46 &&
              offsetof(sCImageSensorInfo, driverPair) == 176 &&
              offsetof(sCImageSensorInfo, sensorKind) == 180);

/// The board's description of the module at a camera position.
struct sSensorModuleDeviceData {
  uint32_t expectedSensorId;  ///< 0 accepts any chip.
  uint32_t nvmImageBytes;     ///< Of an external NVM image; 0 for none.
  /// Copied into the driver's NVM buffer at construction, so that the sensor's own memory is
  /// not read.
  const uint8_t* nvmImage;
};
static_assert(sizeof(sSensorModuleDeviceData) == 16 &&
              offsetof(sSensorModuleDeviceData, nvmImage) == 8);

/// Where a module's dual colour re-calibration (the five words of `sDualColorReCalData`: mode,
/// the two D50 ratios, the two second ratios, the two AE ratios) sits in the module information:
/// the driver bytes from 101 + 8, for every driver whose module carries one.
namespace dual_color_place {
inline constexpr size_t kOffset = 8;  ///< In `driverBytes101`.
inline constexpr size_t kBytes = 20;
static_assert(kOffset + kBytes <= sizeof(sCImageSensorModuleInfo::driverBytes101));
inline void Store(sCImageSensorModuleInfo& info, const void* record) {
  std::memcpy(info.driverBytes101 + kOffset, record, kBytes);
}
inline void Load(const sCImageSensorModuleInfo& info, void* record) {
  std::memcpy(record, info.driverBytes101 + kOffset, kBytes);
}
}  // namespace dual_color_place
