// The hub's two message links over SPMI, as the hub and the chips at their other ends see them: the
// baseband (slave 13) and the Bluetooth radio (slave 14). Each link is a pair of register windows
// on its slave, SPMI interrupts by which the slave asks for attention, and register-0 values by
// which the hub answers.
#pragma once

#include <cstdint>

#include "base/wire.h"

namespace spu::wire::spmi_link {

inline constexpr uint8_t kBasebandSlave = 13, kBluetoothSlave = 14;
/// An interrupt index that the link does not have.
inline constexpr uint8_t kNoInterrupt = 255;
/// A register-0 value that the link does not write.
inline constexpr uint8_t kNoValue = 255;

/// The slave interrupts: data for the hub, and (baseband only) room for the hub's next window.
inline constexpr uint8_t kBasebandReceiveInterrupt = 67, kBasebandReadyInterrupt = 69,
                         kBluetoothReceiveInterrupt = 99;

/// Register-0 values that the hub writes.
inline constexpr uint8_t kLinkIdle = 0x0A, kLinkActive = 0x0B, kWindowFull = 0x0E,
                         kMessageTaken = 0x0F;

/// Where the hub writes the baseband's window, and where it reads the slaves' windows. The first
/// read of the baseband's window after its interrupt gives the bytes waiting there.
inline constexpr uint16_t kBasebandReceiveWindow = 0x1040, kBasebandTransmitWindow = 0x00A0,
                          kBluetoothTransmitWindow = 0x1000;
inline constexpr uint32_t kWindowBytes = 64;

/// A baseband message: this header, the payload, and a CRC-16/MODBUS over both.
struct BasebandHeader {
  char magic[3];  ///< "PEL"; not checked on receipt.
  uint8_t type;
  base::Le<uint16_t> length;  ///< Of the whole message, CRC included: payload + 10.
  uint8_t flags;              ///< Bit 0: the wake bit of the message's report flags.
  uint8_t sequence;
};
static_assert(sizeof(BasebandHeader) == 8);
inline constexpr uint32_t kBasebandOverhead = sizeof(BasebandHeader) + 2;
inline constexpr uint32_t kMostBasebandBytes = 256;

namespace baseband_type {
inline constexpr uint8_t kRequest = 0, kReply = 128, kServiceRequest = 32, kServiceReply = 160,
                         kEvent = 196;
}

/// A Bluetooth message: bytes 0 and 2 are its recipient's, byte 1 the payload's length.
struct BluetoothHeader {
  uint8_t first;
  uint8_t length;
  uint8_t third;
};
static_assert(sizeof(BluetoothHeader) == 3);
/// The whole message stays below 64 bytes.
inline constexpr uint32_t kBluetoothBufferBytes = 64;

}  // namespace spu::wire::spmi_link
