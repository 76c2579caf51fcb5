// The IMX353 and IMX356 image sensors as their I2C bus sees them: the IMX343 family's register
// map (wire/imx343.h) at device 0x20, with the identities of both chips and the registers that
// only these chips give a meaning. The drivers and the chip model share these numbers.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX343/wire/imx343.h"

namespace imx353 {

inline constexpr uint8_t kAddress = 0x20;
inline constexpr uint8_t kIdentityHigh = 0x03;
inline constexpr uint8_t kIdentityLow353 = 0x53;
inline constexpr uint8_t kIdentityLow356 = 0x56;  ///< 'V'.

namespace reg {
using namespace imx343::reg;
/// 16 bits: twice the line length in pixel clocks (the mode lists and the IMX353T set it).
inline constexpr uint16_t kLineLengthDouble = 0x015A;
inline constexpr uint16_t kInputClock = 0x0124;  ///< 16 bits: the PLL input, MHz × 256.
inline constexpr uint16_t kPllInputDivider = 0x0304;
inline constexpr uint16_t kLpdpLaneSwap = 0x05D4;  ///< Also the PRBS control of the IMX343.
}  // namespace reg

/// The module NVM's byte that names the module revision of an IMX353 die (bits 4-2).
inline constexpr uint32_t kModuleRevisionByte = 52;

}  // namespace imx353
