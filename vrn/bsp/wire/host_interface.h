// The block of 32-bit registers through which the camera processor and its host meet.
#pragma once

#include <cstdint>

namespace bsp::wire::host_interface {

inline constexpr uint64_t kSize = 0x4000;

/// A timer is pending while its status is above `kTimerIdle`.
constexpr uint64_t TimerStatus(unsigned timer) { return 0x14 + 32 * timer; }
inline constexpr uint32_t kTimerIdle = 1;

/// They keep their values across a reset of the processor.
inline constexpr uint64_t kScratch = 0x100;
inline constexpr unsigned kScratchRegisters = 8;

/// One bit a doorbell, in each direction. Writing a set register rings; reading it tells which
/// rang.
inline constexpr uint64_t kInboundSet = 0xA00, kInboundClear = 0xA04;
inline constexpr uint64_t kOutboundSet = 0xA08, kOutboundClear = 0xA0C;

}  // namespace bsp::wire::host_interface
