// Registers of a UART of the always-on domain.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace kernel::wire::uart {

inline constexpr uint32_t kWindowSize = 64;
inline constexpr uint32_t kFifoDepth = 16;

inline constexpr uint32_t kLineControl = 0x00;
namespace line_control {
inline constexpr base::Field kWordLength{.shift = 0, .width = 2};
inline constexpr uint32_t kEightBits = 3;
inline constexpr base::Bit kTwoStopBits{2}, kOption{8};
}  // namespace line_control

inline constexpr uint32_t kControl = 0x04;
namespace control {
inline constexpr base::Field kReceiveMode{.shift = 0, .width = 2};
inline constexpr base::Field kTransmitMode{.shift = 2, .width = 2};
inline constexpr uint32_t kModeOff = 0, kModeInterruptOrPolling = 1;
inline constexpr base::Bit kSendBreak{4};  ///< The hardware clears it when the break is over.
inline constexpr base::Bit kLoopBack{5}, kOption{10}, kDmaOption{21};
inline constexpr uint32_t kModemInterrupts = 1 << 7 | 1 << 9 | 1 << 11;
inline constexpr base::Bit kReceiveInterrupt{12}, kTransmitInterrupt{13}, kErrorInterrupt{14};
inline constexpr base::Field kInterruptsOffInSleep{.shift = 11, .width = 4};
}  // namespace control

inline constexpr uint32_t kFifoControl = 0x08;
namespace fifo_control {
inline constexpr base::Bit kEnable{0}, kResetReceive{1}, kResetTransmit{2};
/// A trigger field of n means (n + 1) x kTriggerStep bytes.
inline constexpr base::Field kReceiveTrigger{.shift = 4, .width = 2};
inline constexpr base::Field kTransmitTrigger{.shift = 6, .width = 2};
inline constexpr uint32_t kTriggerStep = 4;
}  // namespace fifo_control

inline constexpr uint32_t kModemControl = 0x0C;
namespace modem_control {
inline constexpr base::Bit kRequestToSend{0}, kAutomaticFlowControl{4};
}

inline constexpr uint32_t kStatus = 0x10;
namespace status {
inline constexpr base::Bit kDataReady{0}, kTransmitBufferEmpty{1}, kTransmitterEmpty{2};
/// Interrupts, cleared by writing them back. The modem interrupt says that the line has gone quiet
/// with bytes left in the receive FIFO.
inline constexpr base::Bit kModem{3}, kReceive{4}, kTransmit{5}, kError{6};
}  // namespace status

inline constexpr uint32_t kErrorStatus = 0x14;  ///< Cleared by the read.
namespace error_status {
inline constexpr base::Bit kOverrun{0}, kParity{1}, kFraming{2}, kBreak{3};
}

inline constexpr uint32_t kFifoStatus = 0x18;
namespace fifo_status {
/// A full FIFO counts 0.
inline constexpr base::Field kReceiveCount{.shift = 0, .width = 4};
inline constexpr base::Field kTransmitCount{.shift = 4, .width = 4};
inline constexpr base::Bit kReceiveFull{8}, kTransmitFull{9};
}  // namespace fifo_status

inline constexpr uint32_t kTransmitHolding = 0x20;
inline constexpr uint32_t kReceiveBuffer = 0x24;

inline constexpr uint32_t kBaud = 0x28;
namespace baud {
inline constexpr base::Field kDivisorLessOne{.shift = 0, .width = 16};
/// kMostOversampling less the oversampling.
inline constexpr base::Field kOversamplingCut{.shift = 16, .width = 4};
inline constexpr uint32_t kMostOversampling = 16;
}  // namespace baud

inline constexpr uint32_t kTransmitFraction = 0x34;
inline constexpr uint32_t kReceiveFraction = 0x38;
inline constexpr uint32_t kExtraStatus = 0x3C;

}  // namespace kernel::wire::uart
