// The 64-bit words of the GPU's two mailbox endpoints.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace gpufw::wire {

/// One word on either endpoint.
using GfxMsg = uint64_t;

/// Endpoint numbers, as the image's endpoint table lists them.
inline constexpr uint32_t kMessagesEndpoint = 6;    ///< "gfx_msgs"
inline constexpr uint32_t kInterruptsEndpoint = 7;  ///< "gfx_ints"

/// A physical or host-mapped address in a word.
inline constexpr base::Field kAddress{.shift = 0, .width = 44};

namespace gfx_msgs {
/// Bits 48-55 of the init word, with bit 54 left out of the test.
inline constexpr uint64_t kTypeMask = 0x00BF000000000000;
inline constexpr GfxMsg kInit = 0x0081000000000000;
/// From the firmware: new entries wait in shared memory.
inline constexpr GfxMsg kNotification = 0x0042000000000000;

constexpr GfxMsg InitWord(uint64_t address) { return kInit | kAddress.of(address); }
}  // namespace gfx_msgs

namespace gfx_ints {
/// Bits 54 and 55 are not part of the type.
inline constexpr base::Field kType{.shift = 48, .width = 6};
inline constexpr base::Field kKick{.shift = 0, .width = 2};

enum Type : uint32_t {
  kKickType = 3,     ///< Post background event n = bits 0-1; n = 3 does nothing.
  kMapRequests = 4,  ///< The map-request ring has rows.
  kHaltRequest = 5,  ///< Bits 0-43: the map ring's halt token.
};

constexpr GfxMsg Word(Type type, uint64_t payload = 0) {
  return kType.of(uint32_t{type}) | payload;
}
constexpr GfxMsg Kick(uint32_t ring) { return Word(kKickType, kKick.of(ring)); }
constexpr GfxMsg Halt(uint64_t token) { return Word(kHaltRequest, kAddress.of(token)); }
}  // namespace gfx_ints

}  // namespace gpufw::wire
