// The trace ring of endpoint 3, "ktrace".
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "kernel/wire/endpoints.h"

namespace kernel::wire::trace {

inline constexpr base::Field kPayload{.shift = 0, .width = 48};
inline constexpr base::Field kType{.shift = 48, .width = 8};

enum class HostType : uint8_t {
  kRing = 1,      ///< The address of a ring in host memory.
  kFilter = 2,    ///< The address of a filter in host memory.
  kConsumed = 3,  ///< The new read index.
  kReset = 4,
  kRecordingOff = 5,
  kRecordingOn = 6,
  kEnableNotifications = 7,
  kQuery = 8,
  kFilterChanged = 9,
};

enum class FirmwareType : uint8_t {
  kRingWanted = 1,  ///< The record count of the ring that the host is to supply.
  kOwnRing = 2,     ///< See `own_ring`.
  kOwnFilter = 3,   ///< The filter's address.
  kAttention = 4,   ///< The write index. Sent once until the host's `kConsumed`.
  kTimeType = 6,
};

namespace own_ring {
inline constexpr base::Field kRecordCount{.shift = 0, .width = 24};
inline constexpr base::Field kPage{.shift = 24, .width = 24};
inline constexpr uint64_t kPageSize = 4096;
}  // namespace own_ring

struct Record {
  uint64_t time;  ///< Ticks; 0 in a free slot.
  uint32_t code;
  uint32_t thread;
  uint32_t arguments[4];
};
static_assert(sizeof(Record) == 32);

/// The filter has one bit for each value of this field of a code; a set bit lets the event pass.
inline constexpr base::Field kCodeClass{.shift = 16, .width = 16};
inline constexpr size_t kFilterSize = 8192;

}  // namespace kernel::wire::trace
