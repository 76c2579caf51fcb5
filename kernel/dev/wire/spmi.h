// Registers, command words and responses of the SoC's SPMI master.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace kernel::wire::spmi {

inline constexpr uint32_t kWindowSize = 0x1000;

/// Written 1; reads 0 once the channel has been reset.
constexpr uint32_t ChannelReset(uint32_t channel) { return 0x08 + 4 * channel; }
constexpr uint32_t ChannelBlock(uint32_t channel) { return 0x400 + 0x100 * channel; }

// In a channel's block.

inline constexpr uint32_t kStatus = 0x00;
inline constexpr base::Bit kNoResponse{24};

/// A command word, then the data of a write: four bytes a word, the first in the low bits.
inline constexpr uint32_t kCommandFifo = 0x04;
/// For each command a response word, then the data of a read.
inline constexpr uint32_t kResponseFifo = 0x08;

/// Arrays of one bit an interrupt. Pending bits are acknowledged by writing them.
inline constexpr uint32_t kInterruptEnable = 0x20;
inline constexpr uint32_t kInterruptPending = 0x60;
inline constexpr uint32_t kInterruptWords = 9;
/// Raised when the last command of a sequence is done.
inline constexpr uint32_t kCompletionBit = 192;

/// The extended forms add their length less one.
enum class Opcode : uint8_t {
  kExtendedWrite = 0x00,
  kWakeUp = 0x13,
  kExtendedRead = 0x20,
  kExtendedWriteLong = 0x30,
  kExtendedReadLong = 0x38,
  kRegisterWrite = 0x40,
  kRegisterRead = 0x60,
  kRegisterZeroWrite = 0x80,
};
inline constexpr uint32_t kMostExtendedBytes = 16;
inline constexpr uint32_t kMostLongBytes = 8;

namespace command {
inline constexpr base::Field kCode{.shift = 0, .width = 8};
inline constexpr base::Field kSlave{.shift = 8, .width = 4};
inline constexpr base::Bit kPriority{14}, kLast{15};
inline constexpr base::Field kAddress{.shift = 16, .width = 16};
/// The forms that move a single register.
inline constexpr base::Field kRegister{.shift = 16, .width = 8};
inline constexpr base::Field kData{.shift = 24, .width = 8};
inline constexpr base::Field kRegisterZeroData{.shift = 24, .width = 7};
}  // namespace command

namespace response {
inline constexpr base::Field kLengthLessOne{.shift = 0, .width = 4};
inline constexpr base::Bit kAcknowledged{15};
/// One bit for each byte that was read with good parity.
inline constexpr base::Field kGoodBytes{.shift = 16, .width = 16};
}  // namespace response

}  // namespace kernel::wire::spmi
