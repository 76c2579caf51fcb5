// Registers and command words of an I2C master of the always-on domain, and its crash-log section.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "base/fourcc.h"

namespace kernel::wire::i2c {

inline constexpr uint32_t kWindowSize = 0x48;

/// Takes command words. A word without kStart or kRead sends its byte as data.
inline constexpr uint32_t kCommandFifo = 0x00;
namespace command {
/// The address byte, a data byte, or the count of bytes to read.
inline constexpr base::Field kByte{.shift = 0, .width = 8};
inline constexpr base::Bit kStart{8}, kStop{9}, kRead{10};
}  // namespace command

inline constexpr uint32_t kReceiveFifo = 0x04;  ///< A byte a read.

inline constexpr uint32_t kCounts = 0x08;
namespace counts {
inline constexpr base::Field kCommandsLeft{.shift = 0, .width = 8};
inline constexpr base::Field kReceived{.shift = 8, .width = 8};
}  // namespace counts

inline constexpr uint32_t kTransferStatus = 0x0C;

inline constexpr uint32_t kSetup = 0x10;
inline constexpr uint32_t kSetupValue = 0x80000000;

/// Events stay until they are written back. The interrupt mask has the same bits; 1 enables.
inline constexpr uint32_t kStatus = 0x14;
inline constexpr uint32_t kInterruptMask = 0x18;
namespace status {
inline constexpr base::Bit kClockLevel{3}, kDataLevel{4};
inline constexpr base::Bit kClockTimeout{6};
inline constexpr base::Bit kCommandsAtThreshold{16};
inline constexpr base::Bit kReceiveNotEmpty{19}, kReceivedToThreshold{20};
inline constexpr base::Bit kNotAcknowledged{21};
inline constexpr base::Bit kTransferTimeout{23};
inline constexpr base::Field kJammed{.shift = 24, .width = 3};
inline constexpr base::Bit kEnded{27};  ///< A stop was sent, also after an error.
inline constexpr base::Bit kBusy{28};
/// What interrupts while a sensor control module drives the bus.
inline constexpr uint32_t kBusErrorInterrupts = 0x06A00040;
}  // namespace status

inline constexpr uint32_t kControl = 0x1C;
namespace control {
inline constexpr base::Field kDivider{.shift = 0, .width = 8};
inline constexpr base::Field kFlushFifos{.shift = 9, .width = 2};
/// Enables the master and flushes its FIFOs.
inline constexpr uint32_t kStartUp = 0xF00;
}  // namespace control

inline constexpr uint32_t kTiming = 0x2C;
inline constexpr uint32_t kTimingWords = 5;
/// In the first timing word.
namespace thresholds {
inline constexpr base::Field kCommands{.shift = 0, .width = 8};
inline constexpr base::Field kReceived{.shift = 8, .width = 8};
}  // namespace thresholds

struct CrashSection {
  static constexpr uint32_t kTag = base::FourCc("Csmb");
  static constexpr uint32_t kVersion = 0x100;

  char name[16];
  uint32_t status;
  uint32_t counts;
  uint32_t transfer_status;
  uint32_t interrupt_mask;
};
static_assert(sizeof(CrashSection) == 32);

}  // namespace kernel::wire::i2c
