// The VD56G2 as the bus sees it: the VD56G0's address and boot commands (vd56g0.h) over a
// relocated register map. The chip boots from the same kind of sections but never reports
// itself provisioned to the driver.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/VD56G0/wire/vd56g0.h"

namespace vd56g2 {

inline constexpr uint8_t kAddress = vd56g0::kAddress;

namespace reg {
inline constexpr uint16_t kState = 0x0035;
inline constexpr uint16_t kNvmStatus = 0x003B;    ///< Bit 2 ready.
inline constexpr uint16_t kTemperature = 0x005A;  ///< Signed 16-bit, quarter degrees.
inline constexpr uint16_t kFrameCount = 0x0180;
inline constexpr uint16_t kBootCommand = 0x0200;
inline constexpr uint16_t kTemperatureRequest = 0x0201;
inline constexpr uint16_t kStreamCommand = 0x0202;
/// 16-bit, pixel clocks: the settings set every mode's 1,228.
inline constexpr uint16_t kLineLength = 0x0300;
inline constexpr uint16_t kMiscA = 0x0302;
inline constexpr uint16_t kTestPattern = 0x0347;
inline constexpr uint16_t kFrameLength = 0x03C0;        ///< 16-bit.
inline constexpr uint16_t kCoarseIntegration = 0x03C2;  ///< 16-bit.
inline constexpr uint16_t kAnalogGain = 0x03C6;
inline constexpr uint16_t kDigitalGain = 0x03C7;   ///< 16-bit.
inline constexpr uint16_t kOutputWidth = 0x03CB;   ///< 16-bit.
inline constexpr uint16_t kOutputHeight = 0x03CF;  ///< 16-bit.
inline constexpr uint16_t kNvmWindow = 0x0400;     ///< + n: byte n of the NVM.
}  // namespace reg

/// Values of kBootCommand after each built-in section.
namespace command {
inline constexpr uint8_t kClockDone = 0x01;
inline constexpr uint8_t kCertificateDone = 0x02;
inline constexpr uint8_t kPatchDone = 0x04;
inline constexpr uint8_t kSecondPatchDone = 0x40;
inline constexpr uint8_t kStartFirmware = 0x80;
}  // namespace command

}  // namespace vd56g2
