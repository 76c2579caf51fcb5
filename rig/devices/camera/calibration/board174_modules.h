// SYNTHETIC: the module memories of board 174's cameras as the core scenarios place them. No real
// module stands behind these bytes.
//  - The wide IMX343A: the old NVM layout of an HZ E module (format 1, module id 25, sub-type 14,
//    sensor code 0x2F00, build 42), which selects the generation-2 HZE lists; with the chip's
//    generation 2 and pixel-frequency index 1 its configurations are table A's.
//  - The front IMX354: layout 0xF0, configuration 45 12, no defect.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "rig/devices/camera/calibration/sensor_otp/sensor_otp.h"

namespace rig::camera::board174 {

inline constexpr uint32_t kWideNvmBytes = 4096;
/// Format, module id, sub-type, build record, sensor code (big-endian), 0x03, build.
inline constexpr uint8_t kWideNvmHead[] = {0x01, 0x19, 0x0E, 0x48, 0x2F, 0x00, 0x03, 0x2A};

inline std::vector<uint8_t> WideNvm() {
  std::vector<uint8_t> nvm(kWideNvmBytes, 0);
  std::ranges::copy(kWideNvmHead, nvm.begin());
  return nvm;
}

/// ES2 silicon.
inline constexpr uint8_t kFrontRevisionByte = 0xC0, kFrontRevision = 0x00;

inline std::vector<uint8_t> FrontOtp() {
  rig::camera::calibration::Imx314Otp otp;
  otp.bytes = {{4, 0x45}, {5, 0x12}};
  return rig::camera::calibration::EncodeImx314Otp(otp);
}

}  // namespace rig::camera::board174
