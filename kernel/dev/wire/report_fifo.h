// Registers of the report FIFO, and of the wrapper unit that gathers the interrupts of such FIFOs.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace kernel::wire::fifo_unit {

inline constexpr uint32_t kWindowSize = 0x14000;

inline constexpr uint32_t kCapabilities = 0x4;
inline constexpr base::Field kBankCount{.shift = 0, .width = 4};
inline constexpr base::Field kSourceCount{.shift = 4, .width = 4};
/// What the four bits a source leave room for.
inline constexpr uint32_t kMostSources = 8;

constexpr uint32_t Bank(uint32_t index) { return 0x8000 + 0x4000 * index; }

// In a bank. Status bits stay until they are written back.

enum class Direction : uint32_t { kData = 0, kSpace = 1 };
inline constexpr uint32_t kEnables = 0x0, kStatus = 0x4;
constexpr base::Bit BitOf(uint32_t source, Direction direction) {
  return {4 * source + (direction == Direction::kData ? 1 : 0)};
}

inline constexpr uint32_t kEventEnables = 0x8, kEventStatus = 0xC;
constexpr base::Bit EventOf(uint32_t source) { return {2 * source}; }

}  // namespace kernel::wire::fifo_unit

namespace kernel::wire::report_fifo {

inline constexpr uint32_t kWindowSize = 0x10000;

inline constexpr uint32_t kFlush = 0x4;  ///< Written 1: empties both directions.
/// The source's event is raised when this many bytes wait to be read.
inline constexpr uint32_t kThreshold = 0x8;
inline constexpr uint32_t kControl = 0xC;
inline constexpr base::Bit kEventInterrupt{8};

/// The registers that move 1 to 4 bytes in one 32-bit access, the first in the low bits.
inline constexpr uint32_t kMostBytesAnAccess = 4;
constexpr uint32_t WritePort(uint32_t bytes) { return 0x4000 + 4 * bytes; }
constexpr uint32_t ReadPort(uint32_t bytes) { return 0x4018 + 4 * bytes; }

inline constexpr uint32_t kFreeSpace = 0x4014;
inline constexpr base::Field kFreeBytes{.shift = 0, .width = 12};
inline constexpr uint32_t kAvailable = 0x402C;
inline constexpr base::Field kAvailableBytes{.shift = 0, .width = 9};

}  // namespace kernel::wire::report_fifo
