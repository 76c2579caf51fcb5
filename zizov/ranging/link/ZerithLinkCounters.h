// The packet link's counters, and the fourteen I/O-reporting channels that show them to the host.
// One-byte counts wrap from 255 to 0.
#pragma once

#include <array>
#include <cstdint>

#include "zizov/wire/zerith.h"

namespace zerith {

/// Receive error codes; each has the error slot of its number.
namespace link_error {
inline constexpr uint8_t kSequenceGap = 1, kBadMagic = 2, kTooLong = 3, kResponseFlag = 4, kCrc = 5,
                         kAnsweredSequence = 6, kBadType = 7, kBadIndex = 8, kTooShort = 10;
}

struct ZerithLinkCounters {
  using PerIndex = std::array<uint32_t, spu::wire::zerith::kIndexCount>;

  std::array<uint8_t, 11> errors{};  ///< By error code; slot 0 is not used.
  PerIndex transmitted{};
  PerIndex responses{};
  PerIndex events{};
  uint8_t empty_payloads = 0;
  uint8_t response_timeouts = 0;
  uint8_t sequence_mismatches = 0;
  uint64_t log_staged = 0;   ///< Bytes waiting in the staging buffer.
  uint64_t log_flushed = 0;  ///< Bytes taken out of it in all.
  uint64_t log_dropped = 0;  ///< Bytes that found it full.

  /// All but the log counters.
  void ClearLink();
  /// The channels of group "ZerithService"; their ids are `identity` << 32 plus the channel.
  void AddChannels(uint32_t identity);
};

}  // namespace zerith
