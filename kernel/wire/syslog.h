// The system log of endpoint 2: a ring of text entries, each announced and acknowledged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "kernel/wire/endpoints.h"

namespace kernel::wire::syslog {

enum class Type : uint8_t {
  kEntry = 5,  ///< Firmware: this index is written. Host: this index is read.
  kRing = 8,   ///< Firmware: the ring's shape. Host: its settings.
};

/// The host's messages by `message::kClass`.
enum class HostClass : uint8_t { kBuffer = 0, kAcknowledge = 1, kSettings = 2, kIgnored = 3 };

namespace ring {
inline constexpr base::Field kEntryCount{.shift = 0, .width = 24};
inline constexpr base::Field kTextSize{.shift = 24, .width = 24};
}  // namespace ring

namespace settings {
inline constexpr base::Field kLevel{.shift = 0, .width = 3};
inline constexpr base::Field kOptions{.shift = 3, .width = 27};
}  // namespace settings

/// The level word of a log call, which becomes `EntryHeader::word`.
namespace level_word {
inline constexpr base::Field kLevel{.shift = 0, .width = 3};
inline constexpr base::Bit kNoWait{30}, kTruncated{31};
inline constexpr uint32_t kFree = 0xFFFFFFFF;
}  // namespace level_word

/// The start of an entry. The NUL-terminated text follows, in the ring's text size.
struct EntryHeader {
  uint32_t word;
  uint32_t reserved;
  char origin[24];  ///< "file:line"
};
static_assert(sizeof(EntryHeader) == 32 && offsetof(EntryHeader, origin) == 8);

}  // namespace kernel::wire::syslog
