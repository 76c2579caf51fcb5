// The motion log as the host receives it: log reports (event report code 2) of up to 16 words.
// The words of one drain, in sequence order up to the report flagged last, are whole records:
// each its argument words, then a header word (count << 24 | the format's name). The name is the
// format string's offset in the image file's section of log formats; a float argument takes one
// word, as its bits, a 64-bit integer two, low word first, anything else one.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

namespace spu::motion_log {

inline constexpr const char* kFormatSection = "__tza_log_string";

struct LogReport {
  uint8_t code;
  uint8_t flags;  ///< kLast, kOverflowed.
  base::Le<uint16_t> count;
  base::Le<uint32_t> sequence;
  base::Le<uint32_t> words[16];

  static constexpr uint8_t kCode = 2, kLast = 1 << 0, kOverflowed = 1 << 1;
};
static_assert(sizeof(LogReport) == 72);

/// A record's header word.
namespace header {
inline constexpr base::Field kName{.shift = 0, .width = 24};
inline constexpr base::Field kCount{.shift = 24, .width = 8};
}  // namespace header

}  // namespace spu::motion_log
