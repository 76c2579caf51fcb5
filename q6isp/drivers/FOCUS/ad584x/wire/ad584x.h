// The AD584x focus-and-stabiliser chips as the bus sees them. Each answers at a register address
// A and a frame address A + 1. Registers have an 8-bit number and a 16-bit value, most
// significant byte first; a write of four data bytes fills a register and the next. The frame
// address takes no register byte: a read gives the measurement frame, a 3-byte write the fast
// drive frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"

namespace ad584x {

inline constexpr uint8_t kAddress = 0x3C;           ///< Strap open.
inline constexpr uint8_t kAlternateAddress = 0x1C;  ///< Strap set; the AD5842's only one.

/// Registers of the AD5844; the AD5843 and AD5842 use the same numbers up to 0x06.
namespace reg {
inline constexpr uint8_t kIdentity = 0x00;  ///< Second byte: the chip id.
inline constexpr uint8_t kRevision = 0x01;  ///< 0: hardware that the driver does not support.
inline constexpr uint8_t kControl = 0x02;
inline constexpr uint8_t kStart = 0x03;
inline constexpr uint8_t kStabiliserDriveX = 0x04;
inline constexpr uint8_t kStabiliserDriveY = 0x05;
inline constexpr uint8_t kFocusDrive = 0x06;
inline constexpr uint8_t kFocusTarget = 0x09;  ///< Lens target while the focus loop is closed.
inline constexpr uint8_t kHallOffsetTrim = 0x0A;
inline constexpr uint8_t kSelfCoupling = 0x44;
inline constexpr uint8_t kInnerLoopGain = 0x47;
inline constexpr uint8_t kInnerLoopMode = 0x56;
inline constexpr uint8_t kStatus = 0xFF;
}  // namespace reg

inline constexpr uint8_t kAD5844Id = 5;
inline constexpr uint8_t kAD5843Id = 4;

/// Bits 0-12 of the control register read non-zero once the chip runs.
inline constexpr uint16_t kActiveMask = 0x1FFF;
/// Second byte of the status register: a thermal shutdown has occurred.
inline constexpr base::Bit kThermalShutdown{6};

/// A drive register: an 11-bit two's-complement drive and the PWM mode.
namespace drive {
inline constexpr base::Field kValue{.shift = 0, .width = 11};
inline constexpr base::Field kPwmMode{.shift = 11, .width = 2};
}  // namespace drive

/// The measurement frame: 14 bytes on the AD5844, 9 on the AD5843, 6 on the AD5842.
namespace frame {
inline constexpr size_t kAD5844Length = 14;
inline constexpr size_t kAD5843Length = 9;
inline constexpr size_t kAD5842Length = 6;
inline constexpr size_t kHall = 0;            ///< Hall A, Hall B: two 12-bit samples in 3 bytes.
inline constexpr size_t kPositionSensor = 3;  ///< APS 1, APS 2 likewise.
inline constexpr size_t kTemperature = 7;     ///< Low nibble and the next byte: a 12-bit code.
}  // namespace frame

/// The fast drive frame: both stabiliser drives and the PWM mode in three bytes.
namespace fast_frame {
inline constexpr size_t kLength = 3;
inline constexpr base::Field kPwmMode{.shift = 6, .width = 2};  ///< Of byte 0.
inline constexpr base::Field kHighX{.shift = 3, .width = 3};    ///< Bits 10-8 of X, in byte 0.
inline constexpr base::Field kHighY{.shift = 0, .width = 3};    ///< Bits 10-8 of Y, in byte 0.
}  // namespace fast_frame

}  // namespace ad584x
