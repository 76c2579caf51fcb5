// The profile service's records, the configuration the host gives it, and its queue in host memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"

namespace spu::profile {

inline constexpr uint32_t kProfilerCount = 14;

/// One record, in the ring and in the host's queue.
struct Record {
  uint32_t code;      ///< profiler << 24 | event << 16 | sub-identifier << 8 | kind
  uint32_t sequence;  ///< One counter for all records.
  uint64_t time;      ///< µs.
  uint32_t body[8];
};
static_assert(sizeof(Record) == 48);

namespace code {
inline constexpr base::Field kProfiler{.shift = 24, .width = 8};
inline constexpr base::Field kEvent{.shift = 16, .width = 8};
inline constexpr base::Field kSub{.shift = 8, .width = 8};
inline constexpr base::Field kKind{.shift = 0, .width = 8};
inline constexpr uint32_t kArguments = 3, kDataChunk = 1;
inline constexpr uint32_t kFlushMarker = 0;
inline constexpr uint32_t kQueueNotification = 0x08000003;
inline constexpr uint32_t kWakeRecord = 0x0A00010D;
}  // namespace code

/// The body of a data chunk.
struct DataChunk {
  uint16_t tag;
  uint16_t total_length;
  uint16_t length;
  uint16_t offset;
  std::byte data[24];
};
static_assert(sizeof(DataChunk) == 32);

struct ConfigureRecord {
  enum Operation : uint32_t { kSetMask = 0, kClearEvent = 1, kClearAll = 2 };

  uint32_t profiler;
  uint32_t event;
  uint32_t operation;
  uint32_t mask;
  std::byte reserved[36];
};
static_assert(sizeof(ConfigureRecord) == 52);

/// property 212
struct QueueSetting {
  uint32_t enable;
  uint32_t size;
  uint64_t address;
};
static_assert(sizeof(QueueSetting) == 16);

/// The queue's control words; the records follow at kDataOffset.
namespace queue {
inline constexpr size_t kReadOffset = 0, kWriteOffset = 64, kDataSize = 128, kDataOffset = 192;
}

namespace property {
inline constexpr uint32_t kConfiguration = 208, kRecords = 209, kDeadline = 210, kQueue = 212,
                          kHostFlag = 213, kLastSequence = 214;
}
namespace command {
inline constexpr uint32_t kProfilerCommand = 32, kReset = 33, kFlush = 34, kDrain = 35,
                          kConfigure = 36, kApplyText = 37, kKeepNewest = 38;
}

inline constexpr uint16_t kQueueReport = 243;

}  // namespace spu::profile
