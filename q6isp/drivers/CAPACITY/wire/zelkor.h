// The projector module's capacitance monitor as its I2C bus sees it: one 7-bit address, 16-bit
// register addresses sent high byte first, 32-bit registers sent most significant byte first and
// lying 0x20 apart, OTP blocks of 64 bytes 0x200 apart. The driver and the chip model share these
// numbers; nothing else.
//
// The key word and the two command words are fixed by the chip; the values here are synthetic.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace zelkor {

inline constexpr uint8_t kAddress = 0x66;
inline constexpr uint32_t kIdentity = 0x015952A0;
inline constexpr uint32_t kRegisterBytes = 4;
inline constexpr uint32_t kOtpBlockBytes = 64;
/// The module record the driver keeps, and the layouts' lengths.
inline constexpr uint32_t kOtpImageBytes = 216;
inline constexpr uint32_t kOtpLayoutABytes = 148;
inline constexpr uint8_t kFirstLayoutAVersion = 5;

namespace reg {
inline constexpr uint16_t kThreshold0 =
    0x0080;  ///< With 0x00A0 and 0x00C0: four 20-bit thresholds.
inline constexpr uint16_t kThreshold1 = 0x00A0;
inline constexpr uint16_t kThreshold2 = 0x00C0;
inline constexpr uint16_t kResetRead0 = 0x0000;  ///< Read during Reset, values unused.
inline constexpr uint16_t kResetRead1 = 0x0060;
inline constexpr uint16_t kResetRead2 = 0x00E0;
inline constexpr uint16_t kScale = 0x0880;     ///< Two 10-bit scale fields.
inline constexpr uint16_t kCount = 0x1800;     ///< Raw capacitance count, bits 19-0.
inline constexpr uint16_t kIdentity = 0x3FE0;  ///< Reads kIdentity.
inline constexpr uint16_t kOtpBase = 0x4000;   ///< OTP block n at kOtpBase + kOtpStride n.
inline constexpr uint16_t kOtpStride = 0x200;
inline constexpr uint16_t kCommand0 =
    0x8820;  ///< Armed chip: the command words start a measurement.
inline constexpr uint16_t kCommand1 = 0x8840;
inline constexpr uint16_t kStatus = 0x8860;  ///< Bits 9-0: the status word.
inline constexpr uint16_t kKey = 0x8880;
inline constexpr uint16_t kStartA = 0x88A0;
inline constexpr uint16_t kStartB = 0x88C0;
inline constexpr uint16_t kReady = 0x88E0;  ///< Bit 0: a result is ready.
}  // namespace reg

/// Values written to kStartA and kStartB.
inline constexpr uint32_t kPowerWord = 0x00000002;  ///< Both at power-on; kStartA at power-off.
inline constexpr uint32_t kOffWord = 0x00000000;    ///< kStartB at power-off.
inline constexpr uint32_t kMeasureWord = 0x00000003;

/// Of the status word.
namespace status {
inline constexpr base::Field kArmState{.shift = 1, .width = 3};  ///< 0: unarmed.
inline constexpr base::Bit kNoMeasure{2};     ///< Reset only prints the arm line.
inline constexpr base::Bit kMeasureArmed{3};  ///< An armed chip measures through the command words.
inline constexpr uint32_t kMask = 0x3FF;
}  // namespace status

inline constexpr base::Field kCountField{.shift = 0, .width = 20};
inline constexpr base::Field kScaleLow{.shift = 0, .width = 10};
inline constexpr base::Field kScaleHigh{.shift = 10, .width = 10};

// Synthetic chip constants.
inline constexpr uint32_t kKeyWord = 0x5A4B3C2D;
inline constexpr uint32_t kCommandWord0 = 0x00C0FFEE;
inline constexpr uint32_t kCommandWord1 = 0x00000101;

}  // namespace zelkor
