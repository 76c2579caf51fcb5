// The management protocol of endpoint 0: handshake, endpoint start, pings and power states.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "kernel/wire/endpoints.h"

namespace kernel::wire::management {

enum class Type : uint8_t {
  kNone = 0,
  kHello = 1,            ///< Firmware: the versions it speaks.
  kHelloReply = 2,       ///< Host: the version it chose.
  kPing = 3,             ///< Host.
  kPingReply = 4,        ///< Firmware.
  kEndpointControl = 5,  ///< Host: start or stop one endpoint.
  kPowerRequest = 6,     ///< Host: the state it wants the co-processor in.
  kPowerReached = 7,     ///< Firmware.
  kEndpointMap = 8,      ///< Firmware: the endpoints it has. Host: those to start.
  kPowerHold = 10,       ///< Host.
  kHostPower = 11,       ///< Host: its own state. Firmware: acknowledges it.
  kPadding = 15,
};

inline constexpr uint32_t kLowestSupportedVersion = 3, kVersion = 10;

namespace hello {
inline constexpr base::Field kLowestVersion{.shift = 0, .width = 16};
inline constexpr base::Field kHighestVersion{.shift = 16, .width = 16};
}  // namespace hello

namespace hello_reply {
inline constexpr base::Field kChosenVersion{.shift = 16, .width = 16};
inline constexpr base::Field kHostFlags{.shift = 32, .width = 20};
}  // namespace hello_reply

/// The value of a ping, a hello reply or a power hold.
inline constexpr base::Field kValue{.shift = 0, .width = 32};
inline constexpr uint32_t kTakeHold = 0, kReleaseHold = 1;

namespace endpoint_control {
inline constexpr base::Field kOperation{.shift = 0, .width = 32};
inline constexpr base::Field kHandle{.shift = 32, .width = 11};  ///< route << 8 | endpoint
inline constexpr uint32_t kStop = 1, kStart = 2;
}  // namespace endpoint_control

/// A power state as messages name it: a level, and whether memory is kept for a quick wake.
enum class PowerValue : uint32_t {
  kOff = 0x0,
  kSleep = 0x1,
  kHibernate = 0x3,
  kQuiesced = 0x10,
  kOn = 0x20,
  kRetainedSleep = 0x201,
  kRetainedHibernate = 0x203,
};

namespace power_value {
inline constexpr base::Field kLevel{.shift = 0, .width = 8};
inline constexpr base::Bit kRetained{9};
inline constexpr uint8_t kSleepAlias = 0x2;  ///< Accepted as the level of `kSleep`.
}  // namespace power_value

}  // namespace kernel::wire::management
