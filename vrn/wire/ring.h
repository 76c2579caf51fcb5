// The ring that carries variable-length messages one way between two co-processors: a header of
// three cache lines, then the record area. Equal indices mean empty.
//
// A record that does not fit before the end of the area goes to offset 0. Its header is left at the
// old write index too, so that the reader comes to the same conclusion.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrn::wire {

enum class RingFormat : uint16_t { kLegacy = 6, kCurrent = 7 };

struct RingHeader {
  uint32_t data_size;      ///< Bytes of the record area.
  uint16_t minor_version;  ///< The initialising side's own; readers ignore it.
  RingFormat format;
  std::byte reserved0[56];
  uint32_t read_index;  ///< Written by the reader only.
  std::byte reserved1[60];
  uint32_t write_index;  ///< Written by the writer only.
  std::byte reserved2[60];
};
static_assert(sizeof(RingHeader) == 192 && offsetof(RingHeader, read_index) == 64 &&
              offsetof(RingHeader, write_index) == 128);

/// Precedes each payload.
struct RingRecordHeader {
  uint32_t word0;  ///< In a legacy ring this is the length, and the rest is not read.
  uint32_t length;
  uint32_t word2;
  uint32_t reserved;
};
static_assert(sizeof(RingRecordHeader) == 16);

/// Records start on, and are padded to, multiples of this.
inline constexpr uint32_t kRingRecordAlignment = 64;

}  // namespace vrn::wire
