// I/O reporting on endpoint 4: a buffer of channel records that the host reads.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "kernel/wire/endpoints.h"

namespace kernel::wire::ioreport {

enum class Type : uint8_t {
  kRefresh = 4,   ///< Host: bring the values up to date. Firmware: done.
  kChannels = 8,  ///< Firmware: a channel was added. Host: seen.
  kReady = 12,    ///< Firmware: the buffer is initialised.
};

/// The host's messages by `message::kClass`.
enum class HostClass : uint8_t { kBuffer = 0, kRefresh = 1, kAcknowledge = 2, kIgnored = 3 };

inline constexpr uint32_t kMagic = 0x494F5262;

/// The start of the buffer. The channel records follow back to back.
struct Header {
  uint32_t magic;
  uint32_t channel_count;
  uint64_t time;  ///< Ticks, of the last refresh or announcement.
};
static_assert(sizeof(Header) == 16);

enum class Kind : uint32_t { kSimple = 1, kState = 2, kArray = 3 };

/// A channel record. Its values follow: one `uint64_t`, or `StateValue`s, or `ArrayValue`s.
struct Channel {
  uint64_t id;
  Kind kind;
  uint32_t attributes;
  char group[16];  ///< Zero-filled; not terminated when full.
  char subgroup[16];
  uint64_t unit;
  uint64_t reserved[2];  ///< The firmware's own.
  uint32_t value_count;
  uint32_t flags;
};
static_assert(sizeof(Channel) == 80 && offsetof(Channel, unit) == 48);
inline constexpr base::Bit kNameChanged{0};

/// A value's name is up to eight characters, the first in the highest byte.
struct StateValue {
  uint64_t value;
  uint64_t second_value;
  uint64_t name;
};

struct ArrayValue {
  uint64_t value;
  uint64_t name;
};

}  // namespace kernel::wire::ioreport
