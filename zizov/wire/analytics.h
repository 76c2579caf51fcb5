// The commands of a service's analytics extension, and the records that it sends.
#pragma once

#include <cstdint>

#include "base/wire.h"

namespace spu::analytics {

/// Each update has two opcodes: one sends at once, the other when enough records have gathered.
inline constexpr uint32_t kSetFlagNow = 19, kSetFlag = 21;
inline constexpr uint32_t kSetValueNow = 20, kSetValue = 22;
inline constexpr uint32_t kAddNow = 8, kAdd = 23;
inline constexpr uint32_t kCountNow = 5, kCount = 24;
inline constexpr uint32_t kFlush = 9;
inline constexpr uint32_t kEnable = 30;

/// The input of an update. A flag needs only the key.
struct Update {
  uint32_t key;
  uint32_t value;
};

struct Record {
  static constexpr uint8_t kMarker = 0x4A;
  /// Kinds. Each further occurrence adds 1 to kSeenOnce.
  static constexpr uint8_t kFree = 0, kFlag = 1, kValue = 2, kSum = 3, kSeenOnce = 6;

  uint8_t marker;
  uint8_t kind;
  uint8_t key;
  base::Le<uint32_t> value;
};
static_assert(sizeof(Record) == 7);

}  // namespace spu::analytics
