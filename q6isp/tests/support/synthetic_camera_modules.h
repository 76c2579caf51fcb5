// SYNTHETIC board data: board 174's two camera modules as the channel test image's capture
// stand-ins report them. No maker's module data exists, so every value here is made up to the
// ranges and rules that the channel controller checks; a maker's module data replaces this file
// without a change to code. Channel 0 is the "wide" module, channel 1 the "tele" one; channels
// 2-5 have no sensor.
//
// The sensors' tuning (the gain cap, lux and flicker parameters, shading modulation and
// polynomials, lux tables and biases, the AWB block, peak-tracking speeds, crop options, the ISP
// configuration parameters, the secondary focus statistics, side-by-side, statistics decimation,
// pixel-filter selections and EV minus) is the default tuning's (q6isp/bases/CSensorTuningParam),
// which holds the values of the driver foundation and the module calibration.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/service/NoiseModel/noise_model_curve.h"

namespace synthetic_modules {

inline constexpr size_t kWide = 0, kTele = 1;
inline constexpr size_t kModules = 2;

/// Ids of no sensor that the controller treats specially.
inline constexpr uint32_t kWideSensorId = 0x0A11, kTeleSensorId = 0x0A12;
inline constexpr uint32_t kSensorType = 1;
inline constexpr uint32_t kMetaDataSize = 10'000;
/// The AFE buffers of a mode: none, as neither sensor has phase-detection pixels.
inline constexpr uint64_t kAfeBufferSize = 0;

/// Bits of sCICHwInfo::focusFlags.
inline constexpr uint32_t kFocusPresent = 1u << 0, kApsFlagA = 1u << 1, kApsFlagB = 1u << 2;

/// The focus actuators' native range: 10 bits, 0 to 1023, and the configuration at boot.
inline constexpr uint16_t kNativeFocusLow = 0, kNativeFocusHigh = 1023, kNativeFocusBits = 10;
inline constexpr q6isp::sCICFocusConfig kFocusAtBoot{
    .nearLimit = 0, .farLimit = 1023, .stepSize = 1, .position = 512, .dacPosition = 512};

/// Mode 0 of each sensor: W2 × 256 ÷ W0 = 23,808,000 (wide) and 19,200,000 (tele) lines a second
/// × 256, so W1 lines a frame at 30 frames a second (7680).
inline constexpr sCICConfigurationGet kWideModes[] = {
    {.frameSizeWords = {24, 3100, 2'232'000},
     .width = 4000,
     .height = 3000,
     .maxFrameRate = 7680,
     .minFrameRate = 1920,
     .lineLength = 24,
     .pixelClock = 576'000'000,
     .lineTime32 = 7680,
     .frameTime = 33'333,
     .afeBufferSize = kAfeBufferSize},
};
inline constexpr sCICConfigurationGet kTeleModes[] = {
    {.frameSizeWords = {24, 2500, 1'800'000},
     .width = 3264,
     .height = 2448,
     .maxFrameRate = 7680,
     .minFrameRate = 1920,
     .lineLength = 24,
     .pixelClock = 360'000'000,
     .lineTime32 = 4800,
     .frameTime = 33'333,
     .afeBufferSize = kAfeBufferSize},
};

/// The modules' colour calibration: the ratios within 13,107-19,661 (0.8 to 1.2 of 16,384) and
/// valid, with a valid absolute calibration.
inline constexpr std::array<uint16_t, 6> kWideColorRatios{16384, 15729, 17039, 16056, 16711, 14418};
inline constexpr std::array<uint16_t, 6> kTeleColorRatios{16056, 16384, 15401, 17367, 14746, 18022};
inline constexpr std::array<uint16_t, 4> kWideAbsoluteColor{512, 1024, 1024, 768};
inline constexpr std::array<uint16_t, 4> kTeleAbsoluteColor{540, 1024, 1024, 740};

/// Board data that the controller reads but no command writes: a module's zoom ratios to its
/// neighbours (× 1024, 0 is none). The tele module's field of view equals the wide one's at 4×.
struct ZoomRatios {
  uint16_t teleRatio;
  uint16_t wideRatio;
  uint16_t secondRatio;
};
inline constexpr std::array<ZoomRatios, kModules> kZoomRatios{{
    {.teleRatio = 0, .wideRatio = 0, .secondRatio = 0},
    {.teleRatio = 4096, .wideRatio = 1024, .secondRatio = 1024},
}};

/// The host's noise models of the sensors' modes (a, c and b in 16.16), one a configuration
/// index; the 13 that the controller's table holds.
inline constexpr size_t kNoiseModels = 13;
constexpr std::array<sSensorNoiseModel, kNoiseModels> NoiseModels() {
  std::array<sSensorNoiseModel, kNoiseModels> models{};
  for (uint32_t n = 0; n < kNoiseModels; ++n) {
    models[n] = {
        .m0 = n, .a = 0x0000'0800 + 0x40 * n, .c = 0x0001'0000, .b = 0x0000'2000 + 0x100 * n};
  }
  return models;
}
inline constexpr std::array<sSensorNoiseModel, kNoiseModels> kNoiseModelTable = NoiseModels();

/// The hardware, sensor, distortion, power-supply and projector answers of module `module`.
const q6isp::sCICHwInfo& HwInfo(size_t module);
const q6isp::sCICSensorInfo& SensorInfo(size_t module);
const q6isp::sCICCmdDistortionInfo& Distortion(size_t module);
/// The distortion-data records of module `module`: the wide module's calibration is of the
/// multi-pair generation (extrinsic base 0x9030, calibration layout 0xC306, the tele-wide pair
/// present), the tele module's of the older one (0x9020 and layout 0xC302).
std::span<const std::byte> DistortionCalibration(size_t module);
std::span<const std::byte> DistortionParameters(size_t module);
std::span<const std::byte> DistortionExtrinsic(size_t module);
const q6isp::sCICPowerSupplyInfo& PowerSupply(size_t module);
const q6isp::sCICProjectorTemp& ProjectorTemperature(size_t module);

}  // namespace synthetic_modules
