// Memory shared with the host's page-protection layer, in images whose lower address space is
// switched between the host's contexts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"

/// A lock between two processors, by Dekker's algorithm.
struct dekkerlock {
  enum Party : uint32_t { kHost = 0, kFirmware = 1 };

  uint8_t wants[2];
  uint32_t turn;  ///< Who goes first while both want it. Releasing gives it to the other.
};

struct ZmhHandoff {
  static constexpr uint32_t kNoContext = 0xFFFFFFFF;
  static constexpr uint32_t kContexts = 64;

  struct FlushEntry {
    enum State : uint32_t { kRequested = 1, kDone = 2 };

    uint32_t state;
    uint64_t address;
    uint64_t size;
  };

  uint64_t magic;
  uint64_t magic_check;  ///< Equals `magic`.
  dekkerlock lock;       ///< Guards the rest of the record, and the context table.
  uint32_t current_context;
  FlushEntry flushes[kContexts + 1];  ///< The last is for the firmware's own space.
  uint8_t parked;                     ///< The firmware is not using any translation.
};
static_assert(offsetof(ZmhHandoff, lock) == 0x10 && offsetof(ZmhHandoff, current_context) == 0x18 &&
              offsetof(ZmhHandoff, flushes) == 0x20 && offsetof(ZmhHandoff, parked) == 0x638);

namespace kernel::wire {

/// One row of the context table.
struct ContextEntry {
  static constexpr base::Bit kValid{0};
  static constexpr base::Field kRoot{.shift = 14, .width = 26};  ///< In place: the table's address.
  static constexpr unsigned kAddressBits = 39;

  uint64_t lower_space;
  uint64_t upper_space;
};
static_assert(sizeof(ContextEntry) == 16);

}  // namespace kernel::wire
