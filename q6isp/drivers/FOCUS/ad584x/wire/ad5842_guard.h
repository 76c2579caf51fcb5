// SYNTHETIC. The AD5842's 16-bit test-mode access code: register 0xA0 must hold it before the
// chip takes writes to its test registers 0xB0, 0xE0 and 0xC5. Made up for the rig, with no maker's
// data behind it; the driver and the chip model share it. Replace this file for real silicon.
#pragma once

#include <cstdint>

namespace ad584x {
inline constexpr uint16_t kAD5842TestModeAccessCode = 0xC35A;
inline constexpr uint8_t kTestModeAccess = 0xA0;
/// Register 0x1D of the register face: the focus coil's resistance code.
inline constexpr uint8_t kCoilCode = 0x1D;
}  // namespace ad584x
