// Registers of a DMA shim and of its FIFOs.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace kernel::wire::shim {

enum class Direction : uint32_t { kReceive = 0, kTransmit = 1 };

/// The shim has one block of interrupt registers for each processor that may use it.
constexpr uint32_t Block(uint32_t index) { return 0x1100 + 0x100 * index; }

/// In a block: one register for each direction, with one bit a FIFO.
struct RegisterPair {
  uint32_t transmit;
  uint32_t receive;

  constexpr uint32_t of(Direction direction) const {
    return direction == Direction::kTransmit ? transmit : receive;
  }
};

/// The data interrupt stands while an armed FIFO's level has reached its watermark.
inline constexpr RegisterPair kDataDisable{0x08, 0x0C};
inline constexpr RegisterPair kDataEnable{0x10, 0x14};
inline constexpr RegisterPair kDataStatus{0x18, 0x1C};
/// A FIFO was used while it was not enabled.
inline constexpr RegisterPair kUnavailableClear{0x48, 0x4C};
inline constexpr RegisterPair kUnavailableStatus{0x58, 0x5C};
/// A receive FIFO has run over, or a transmit FIFO dry.
inline constexpr RegisterPair kEventDisable{0x88, 0x8C};
inline constexpr RegisterPair kEventEnable{0x90, 0x94};
inline constexpr RegisterPair kEventStatus{0x98, 0x9C};
inline constexpr uint32_t kAllFifos = 0x1FFFF;

/// In the window of a FIFO.
namespace fifo {
inline constexpr uint32_t kWindowSize = 0x3000;
inline constexpr RegisterPair kRegisters{0x000, 0x800};
inline constexpr RegisterPair kDataPort{0x1000, 0x2000};  ///< Takes 1, 2 or 4 bytes an access.

// From kRegisters.
inline constexpr uint32_t kRouting = 0x00;
inline constexpr base::Field kChannelSelector{.shift = 0, .width = 4};
inline constexpr base::Field kMode{.shift = 4, .width = 2};

inline constexpr uint32_t kThreshold = 0x04;  ///< mantissa x 4^scale
inline constexpr base::Field kMantissa{.shift = 0, .width = 4};
inline constexpr base::Field kScale{.shift = 8, .width = 2};

inline constexpr uint32_t kMemory = 0x08;
inline constexpr base::Field kPoolOffsetWords{.shift = 0, .width = 16};
inline constexpr base::Field kSizeWords{.shift = 16, .width = 16};

inline constexpr uint32_t kWatermark = 0x0C;
inline constexpr uint32_t kEnable = 0x10;
inline constexpr uint32_t kArm = 0x14;

inline constexpr uint32_t kLevel = 0x1C;  ///< Bytes to read, or room to write.
inline constexpr base::Field kLevelBytes{.shift = 0, .width = 16};
}  // namespace fifo

}  // namespace kernel::wire::shim
