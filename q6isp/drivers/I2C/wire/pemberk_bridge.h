// The camera PMU's four serial bridges, each an I2C master behind PMU registers on SPMI slave 9.
// A bridge takes command packets in a low-priority (LP) and a high-priority (HP) command FIFO,
// plays them on its bus in order and leaves read data in the matching read FIFO. A packet whose
// header carries the completion flag raises the priority's completion line when it is done and
// records its id in LAST_INT_CMD_ID. A NACK halts the FIFO until MAN_FIFO_CTRL skips or flushes.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::pemberk_bridge {

inline constexpr unsigned kBridges = 4;

/// The PMU register at `offset` of bridge `b`.
constexpr uint16_t Register(unsigned b, uint8_t offset) {
  return static_cast<uint16_t>(((0x30 + b) << 8) | offset);
}

// Offsets.
inline constexpr uint8_t kControl = 0x00;
inline constexpr uint8_t kControlEnable = 1, kControlPaused = 3;
/// Four watermarks in one write: LP command, HP command, LP read, HP read.
inline constexpr uint8_t kFifoWatermark = 0x01;
inline constexpr uint8_t kWatermarks[4] = {0xBD, 0x3D, 0x7D, 0x7D};
inline constexpr uint8_t kCommandIdCheck = 0x05;
inline constexpr uint8_t kCommandIdCheckValue = 3;
inline constexpr uint8_t kLpCommandOccupancy = 0x11;
inline constexpr uint8_t kHpCommandOccupancy = 0x12;
inline constexpr uint8_t kLpReadOccupancy = 0x13;
inline constexpr uint8_t kHpReadOccupancy = 0x14;
/// A first LP occupancy reading of this value is read once more.
inline constexpr uint8_t kOccupancyRetryValue = 192;
inline constexpr uint8_t kNackInfo0 = 0x15;
inline constexpr base::Bit kNackRecorded{7};
inline constexpr uint8_t kNackInfo1 = 0x16;
inline constexpr base::Bit kNackHp{7};
inline constexpr uint8_t kManualFifoControl = 0x17;
inline constexpr uint8_t kBusy = 0x19;
inline constexpr uint8_t kLpLastIntCommandId = 0x1A;
inline constexpr uint8_t kHpLastIntCommandId = 0x1B;
inline constexpr uint8_t kLastCommandInfo = 0x1C;
inline constexpr base::Field kLastCommandId{.shift = 0, .width = 4};
inline constexpr base::Bit kLastCommandHp{7};
inline constexpr uint8_t kLpDone = 0x1D;
inline constexpr uint8_t kHpDone = 0x1E;
inline constexpr uint8_t kEventError0 = 0x1F;
inline constexpr uint8_t kEventError1 = 0x20;
inline constexpr base::Bit kLpCommandFifoError{0}, kHpCommandFifoError{1};
inline constexpr base::Bit kLpReadFifoError{2}, kHpReadFifoError{3};
/// Four bytes: HP command, LP command, HP read, LP read.
inline constexpr uint8_t kOverflowWarning = 0x21;
inline constexpr uint8_t kLpCommandWindow = 0xE0;
inline constexpr uint8_t kHpCommandWindow = 0xE1;
inline constexpr uint8_t kLpReadWindow = 0xE2;
inline constexpr uint8_t kHpReadWindow = 0xE3;

/// Shared by the bridges: bit b a NACK of bridge b; writing the bit clears it.
inline constexpr uint16_t kEvent = 0x3400;

// MAN_FIFO_CTRL: an action with FIFO-select bits.
inline constexpr uint8_t kFlush = 0x0D;
inline constexpr uint8_t kSkip = 0x05;
inline constexpr uint8_t kSelectLpCommand = 0x10, kSelectLpRead = 0x20;
inline constexpr uint8_t kSelectHpCommand = 0x40, kSelectHpRead = 0x80;
inline constexpr uint8_t kFlushAll =
    kFlush | kSelectLpCommand | kSelectLpRead | kSelectHpCommand | kSelectHpRead;

// FIFO sizes in bytes, and what one fill may carry.
inline constexpr unsigned kLpCommandFifo = 192, kHpCommandFifo = 64, kReadFifo = 128;
inline constexpr unsigned kLpFillMost = 191, kHpFillMost = 63;

// Interrupt lines of bridge b.
constexpr unsigned LpDoneLine(unsigned b) { return 30 + b; }
constexpr unsigned HpDoneLine(unsigned b) { return 22 + b; }
constexpr unsigned ErrorLine(unsigned b) { return 26 + b; }
inline constexpr unsigned kNackLine = 21;

// Packets: a header byte, a length byte, the address byte, then sub-address and data.
inline constexpr uint8_t kHeaderMarker = 0x02;
inline constexpr base::Bit kHeaderCompletion{0};
/// The base revision's id field, and B0's.
inline constexpr base::Field kHeaderId{.shift = 4, .width = 4};
inline constexpr base::Field kHeaderIdB0{.shift = 2, .width = 6};
inline constexpr uint8_t kIdMask = 0x0F, kIdMaskB0 = 0x3F;
/// B0's length fields hold the count less one, in six bits.
inline constexpr uint8_t kLengthMaskB0 = 0x3F;
inline constexpr uint8_t kReadFlag = 0x01;
inline constexpr unsigned kPacketHeaderBytes = 3;

/// Synthetic: the guard that the debug agent's level command carries in its fourth argument.
inline constexpr uint64_t kDebugLevelGuard = 0xB51D;

}  // namespace q6isp::wire::pemberk_bridge
