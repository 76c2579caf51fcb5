// Registers of the wrapper's mailbox block: two FIFOs of 128-bit entries. "Inbound" is from the
// host to the co-processor.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace kernel::wire::mailbox {

inline constexpr uint32_t kWindowSize = 0x4000;
/// Where the mailbox block and the outbox's doorbell block lie in the wrapper's window.
inline constexpr uint32_t kBlockOffset = 0x4000, kDoorbellBlockOffset = 0x8000;

/// Writing 1-bits masks or unmasks interrupt sources. Both read back the mask.
inline constexpr uint32_t kMaskSet = 0x100, kMaskClear = 0x104;

/// The registers and interrupt sources of one FIFO.
struct Fifo {
  uint32_t control;
  uint32_t write;      ///< Two 64-bit registers; writing the second pushes the entry.
  uint32_t read;       ///< Two 64-bit registers; reading the second pops the entry.
  uint32_t space_bit;  ///< Interrupt source: there is room.
  uint32_t data_bit;   ///< Interrupt source: not empty.

  constexpr uint32_t both_bits() const { return space_bit | data_bit; }
};

inline constexpr uint32_t kSecondWord = 8;

inline constexpr Fifo kInbound{
    .control = 0x108, .write = 0x800, .read = 0x810, .space_bit = 0x1, .data_bit = 0x10};
inline constexpr Fifo kOutbound{
    .control = 0x10C, .write = 0x820, .read = 0x830, .space_bit = 0x100, .data_bit = 0x1000};

/// The further inbound FIFOs that some wrappers have, numbered from 1.
constexpr Fifo InboundChannel(uint32_t channel) {
  return {.control = 0x10C + 4 * channel,
          .write = 0x820 + 32 * channel,
          .read = 0x830 + 32 * channel,
          .space_bit = 1u << (12 + 4 * channel),
          .data_bit = 1u << (14 + 4 * channel)};
}

/// Control and status word of one FIFO.
namespace fifo_control {
inline constexpr base::Bit kEnable{0}, kFull{16}, kEmpty{17}, kOverflow{18}, kUnderflow{19};
inline constexpr base::Field kError{.shift = 18, .width = 2};
}  // namespace fifo_control

/// One FIFO entry.
struct Entry {
  uint64_t message;
  uint64_t tag;
};

/// Fields of `Entry::tag`.
namespace tag {
inline constexpr base::Field kEndpoint{.shift = 0, .width = 32};
/// On a read: how many entries wait behind this one, saturating.
inline constexpr base::Field kWaiting{.shift = 53, .width = 3};
}  // namespace tag

/// A mailbox of 64-bit entries carries the endpoint in the message's top byte.
namespace word_format {
inline constexpr base::Field kMessage{.shift = 0, .width = 56};
inline constexpr base::Field kEndpoint{.shift = 56, .width = 8};
}  // namespace word_format

/// Interrupt identifiers of one FIFO on the wrapper's interrupt unit; 0 is none.
struct Interrupts {
  uint32_t receive, space, overflow, underflow;
};
inline constexpr Interrupts kInboundInterrupts{0x40000, 0x40001, 0x10065, 0x10066};
inline constexpr Interrupts kOutboundInterrupts{0x40002, 0x40003, 0x10067, 0x10068};

}  // namespace kernel::wire::mailbox
