// The projector module's temperature chip as its I2C bus sees it: 7-bit address 0x33 on the
// always-on processor's bus 0, 16-bit register addresses, 8-bit registers. The driver and the chip
// model share these numbers; nothing else.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace tukko {

inline constexpr uint8_t kAddress = 0x33;
inline constexpr uint8_t kLinkBus = 0;  ///< The always-on processor's bus.
inline constexpr uint8_t kIdentity[2] = {0x0E, 0x74};

namespace reg {
inline constexpr uint16_t kIdentity = 0x00;  ///< Two bytes.
inline constexpr uint16_t kBaseline = 0x0F;  ///< Bits 5-0: the code at 30 °C.
inline constexpr uint16_t kStatus = 0x24;
inline constexpr uint16_t kConversion = 0x32;  ///< Write kStart; read busy and the code.
}  // namespace reg

inline constexpr uint8_t kStart = 0x80;
inline constexpr base::Bit kBusy{6};
inline constexpr base::Field kCode{.shift = 0, .width = 6};
inline constexpr double kDegreesPerCode = 2.58;
inline constexpr double kBaselineCelsius = 30.0;

}  // namespace tukko
