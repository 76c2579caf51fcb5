// One of the ISP's four I2C master controllers. The driver writes a transaction into the transmit
// FIFO as entries (a start with the address byte, the bytes, a read of n bytes, a stop after the
// last), and the controller raises kTransferComplete in the status when the transaction is over,
// with kNack, kTimeout or kTransmitFailed when it failed. Every register has 32 bits.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::i2c_master {

inline constexpr unsigned kCount = 4;
inline constexpr uint64_t kFirstBase = 0x2'2BAF'0000;
inline constexpr uint64_t kStride = 0x1000;
inline constexpr uint64_t kSize = 0x1000;
/// Interrupt lines 0-3, one a controller.
inline constexpr int kFirstLine = 0;
/// The I2C reference clock.
inline constexpr uint32_t kReferenceHz = 24'000'000;

constexpr uint64_t Base(unsigned controller) { return kFirstBase + kStride * controller; }

/// The transmit FIFO: one entry a write, at most kFifoEntries waiting.
inline constexpr uint32_t kTransmit = 0x00;
inline constexpr uint32_t kFifoEntries = 120;
inline constexpr base::Field kEntryByte{.shift = 0, .width = 8};
/// A start condition, then the entry's byte as the address byte.
inline constexpr base::Bit kEntryStart{8};
/// A stop condition after the entry.
inline constexpr base::Bit kEntryStop{9};
/// Reads the number of bytes in kEntryByte.
inline constexpr base::Bit kEntryRead{10};

/// The receive FIFO: a byte a read, kReceiveEmpty when there is none.
inline constexpr uint32_t kReceive = 0x04;
inline constexpr base::Bit kReceiveEmpty{8};

/// The entries of the transmit FIFO not yet sent, in both fields.
inline constexpr uint32_t kFifoCounts = 0x08;
inline constexpr base::Field kPendingEntries{.shift = 0, .width = 8};
inline constexpr base::Field kQueuedEntries{.shift = 8, .width = 8};

/// The transfer state, 0 while idle.
inline constexpr uint32_t kTransferStatus = 0x0C;
inline constexpr base::Field kTransferState{.shift = 28, .width = 4};
inline constexpr uint32_t kTransferBusy = 1;

/// Writing kSampleLines copies the levels of both wires into kSdaHigh and kSclHigh.
inline constexpr uint32_t kLineSample = 0x10;
inline constexpr uint32_t kSampleLines = 0x8000'0000;

/// SMSTA, write-one-to-clear.
inline constexpr uint32_t kStatus = 0x14;
inline constexpr base::Bit kSdaHigh{3}, kSclHigh{4};
/// The transaction could not be carried: an entry came without a start before it.
inline constexpr base::Bit kTransmitFailed{17};
/// The receive FIFO holds bytes.
inline constexpr base::Bit kReceiveNotEmpty{19};
inline constexpr base::Bit kNack{21};
/// A slave held the clock low for longer than the controller waits.
inline constexpr base::Bit kTimeout{23};
inline constexpr base::Bit kJammed{24};
inline constexpr base::Bit kTransferComplete{27};
inline constexpr uint32_t kErrorBits = 0x00A2'0000;
inline constexpr uint32_t kJamStatusBits = 0x17FE'FEE7;
inline constexpr uint32_t kUnrecoverableBits = 0x1FFE'FEE7;

inline constexpr uint32_t kInterruptEnable = 0x18;
inline constexpr uint32_t kInterruptsUsed = 0x08A2'0000;

inline constexpr uint32_t kControl = 0x1C;
inline constexpr base::Field kDivisor{.shift = 0, .width = 8};
/// Written set, empties both FIFOs and abandons the transaction under way.
inline constexpr base::Field kClearFifos{.shift = 8, .width = 3};
inline constexpr base::Bit kRun{11};

/// Set-up and timing words. kTiming's three fields enter the clock: SCL = reference /
/// (6 + divisor * (t28 + t24 + t20 + 3)).
inline constexpr uint32_t kSetup = 0x2C;
inline constexpr uint32_t kTiming = 0x30;
inline constexpr base::Field kTimingT20{.shift = 20, .width = 4};
inline constexpr base::Field kTimingT24{.shift = 24, .width = 4};
inline constexpr base::Field kTimingT28{.shift = 28, .width = 4};
inline constexpr base::Field kTimingHold{.shift = 0, .width = 10};
inline constexpr uint32_t kTiming2 = 0x34;
inline constexpr uint32_t kSetup2 = 0x38;
inline constexpr uint32_t kTiming3 = 0x3C;

/// SCL periods of a byte with its acknowledge, and of a start or a stop.
inline constexpr unsigned kClocksPerByte = 9;
inline constexpr unsigned kClocksPerCondition = 1;

/// The general call: every chip listens to address 0; kGeneralCallReset resets them.
inline constexpr uint8_t kGeneralCallAddress = 0x00;
inline constexpr uint8_t kGeneralCallReset = 0x06;

}  // namespace q6isp::wire::i2c_master
