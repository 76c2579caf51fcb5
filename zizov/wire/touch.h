// The touch wake link's frames, as the hub and the touch controller exchange them on the serial
// line, and the host's view of the touch wake service "ttw" (endpoint 21).
#pragma once

#include <bit>
#include <cstdint>

namespace spu::touch {

namespace frame {
/// Bits 7 and 6 of a header.
inline constexpr uint8_t kClassMask = 0xC0, kStatus = 0x00, kState = 0x40, kEvent = 0x80,
                         kReserved = 0xC0;
inline constexpr uint8_t kAcknowledge = 0x02;  ///< The hub's answer to an event frame.
inline constexpr unsigned kLongLength = 6;     ///< Header, four payload bytes, check byte.

namespace status_bit {
inline constexpr uint8_t kAcknowledge = 1 << 1, kResend = 1 << 2, kControllerState = 1 << 3;
}
namespace event_bit {
inline constexpr uint8_t kTap = 1 << 1, kSecondTouch = 1 << 2;
}

/// Bit 0 makes the number of ones odd.
constexpr uint8_t WithParity(uint8_t header) {
  const uint8_t rest = header & 0xFE;
  return static_cast<uint8_t>(rest | (std::popcount(rest) % 2 == 0 ? 1 : 0));
}
constexpr bool HasOddParity(uint8_t header) { return std::popcount(header) % 2 == 1; }
}  // namespace frame

namespace property {
inline constexpr uint32_t kSecondTouch = 208, kOrientation = 209, kStatusEvent = 211,
                          kAutomaticSend = 212;
}

namespace report {
inline constexpr uint8_t kTap = 0x90, kSecondTouch = 0x91, kStatus = 0x93, kOrientation = 0xD0;
}

/// The link's serial port and wake lines.
namespace board {
inline constexpr uint32_t kUart = 1, kBaud = 38'400;
inline constexpr uint16_t kTransmitWakePin = 27, kReceiveWakePin = 6;
}  // namespace board

}  // namespace spu::touch
