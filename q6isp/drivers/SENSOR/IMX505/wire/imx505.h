// The IMX505 as its I2C bus sees it: the IMX405's register map at its own address and identity.
// Its module memory holds the block-directory calibration image (first bytes FE 00).
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX405/wire/imx405.h"

namespace imx505 {

inline constexpr uint8_t kAddress = 0x20;
inline constexpr uint32_t kChipNumber = 0x505;
inline constexpr uint8_t kIdentity[2] = {0x05, 0x05};
inline constexpr uint32_t kNvmBytes = 6144;
/// The pixel array that the modes are centred in.
inline constexpr uint16_t kArrayWidth = 4224;
inline constexpr uint16_t kArrayHeight = 3176;

namespace reg = imx405::reg;
namespace nvm = imx405::nvm;
namespace aux = imx405::aux;

}  // namespace imx505
