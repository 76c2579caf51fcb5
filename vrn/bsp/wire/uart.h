// The camera board's UART. All registers have 32 bits.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace bsp::wire::uart {

inline constexpr uint64_t kSize = 0x4000;
inline constexpr uint64_t ULCON = 0x00, UCON = 0x04, UFCON = 0x08, UMCON = 0x0C, UTRSTAT = 0x10,
                          UERSTAT = 0x14, UFSTAT = 0x18, UMSTAT = 0x1C, UTXH = 0x20, URXH = 0x24,
                          UBRDIV = 0x28, UABRCNT = 0x2C, UTXOFFSET = 0x34, URXOFFSET = 0x38,
                          UVER = 0x3C;
inline constexpr unsigned kFifoSize = 16;

/// ULCON: eight data bits, no parity, one stop bit.
inline constexpr uint32_t kLine8N1 = 3;
/// UFCON.
inline constexpr uint32_t kFifosOn = 0x47;
/// UBRDIV, above the divisor: four samples a bit.
inline constexpr uint32_t kSampleRate4 = 0xC0000;

/// UCON.
namespace control {
inline constexpr uint32_t kRun = 0x405;
inline constexpr base::Bit kLoopBack{5}, kReceiveTimeout{7}, kTimeoutInterrupt{11},
    kReceiveInterrupt{12}, kTransmitInterrupt{13}, kErrorInterrupt{14}, kReset{20};
}  // namespace control

/// UTRSTAT. An interrupt's cause is cleared by writing it back.
namespace status {
inline constexpr base::Bit kReceiveReady{0}, kTransmitEmpty{1};
inline constexpr base::Bit kTimeoutCause{3}, kReceiveCause{4}, kTransmitCause{5}, kErrorCause{6};
}  // namespace status

/// UFSTAT. A full FIFO counts 0.
namespace fifo {
inline constexpr base::Field kReceiveCount{.shift = 0, .width = 4};
inline constexpr base::Field kTransmitCount{.shift = 4, .width = 4};
inline constexpr base::Bit kReceiveFull{8}, kTransmitFull{9};
}  // namespace fifo

}  // namespace bsp::wire::uart
