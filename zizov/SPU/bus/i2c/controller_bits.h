// What the I2C controller's two source files share: the master's register bits as the controller
// uses them, and how commands read.
#pragma once

#include <cstdint>

#include "base/time.h"
#include "kernel/dev/wire/i2c.h"

namespace i2c_controller {

namespace reg = kernel::wire::i2c;
namespace command = reg::command;

/// Bit 27: the master sent a stop (also after an error).
inline constexpr uint32_t kEnded = reg::status::kEnded.mask();
inline constexpr uint32_t kBusy = reg::status::kBusy.mask();
inline constexpr uint32_t kNotAcknowledged = reg::status::kNotAcknowledged.mask();
inline constexpr uint32_t kJammedBits = reg::status::kJammed.mask();
inline constexpr uint32_t kErrorBits = 0x07A00040;
/// What a run of several stops waits for besides errors: the command FIFO at its threshold, or
/// the read FIFO at its threshold in read-count mode.
inline constexpr uint32_t kCommandsAtThreshold = reg::status::kCommandsAtThreshold.mask();
inline constexpr uint32_t kReceivedToThreshold = reg::status::kReceivedToThreshold.mask();
inline constexpr uint32_t kRunInterruptMask = 0x00A00040;
inline constexpr uint32_t kControlStart = 0x700;
inline constexpr uint32_t kControlFifoReset = reg::control::kFlushFifos.mask();
inline constexpr uint32_t kTimingReadCount = reg::thresholds::kReceived.mask();
inline constexpr uint32_t kTimingCommands = reg::thresholds::kCommands.mask();
inline constexpr base::Micros kRunTimeout{10'000};

inline bool ReadsBytes(uint32_t word) { return command::kRead.in(word); }
inline uint32_t CountOf(uint32_t word) { return command::kByte.in(word); }

}  // namespace i2c_controller
