// The camera processor's physical address space.
#pragma once

#include <cstdint>

#include "base/bits.h"
#include "base/units.h"

namespace bsp::wire {

/// The processor's own RAM: the image, its heap, and at the very end the core dump.
inline constexpr uint64_t kRamBase = 0;
inline constexpr uint64_t kRamSize = 16 * base::kMiB;

/// The window of host memory.
inline constexpr uint64_t kSharedBase = 16 * base::kMiB;
inline constexpr uint64_t kSharedSize = 0x9F00'0000;

/// Selects the other view of memory: uncached for the own RAM, cached for host memory.
inline constexpr base::Bit kOtherView{32};

/// Where the host places other co-processors' registers.
inline constexpr uint64_t kPeerRegistersBase = kSharedBase + 0xF000'0000;
inline constexpr uint64_t kPeerRegistersSize = 0x0FF0'0000 - kSharedBase;

/// All of the image signal processor's registers.
inline constexpr uint64_t kIspRegistersBase = 0x2'2A00'0000;
inline constexpr uint64_t kIspRegistersSize = 32 * base::kMiB;

inline constexpr uint64_t kInterruptControllerBase = 0x2'2B40'0000;
inline constexpr uint64_t kHostInterfaceBase = 0x2'2BAE'4000;
/// One 32-bit configuration word for each pin.
inline constexpr uint64_t kPinsBase = 0x2'2BAE'8000;
inline constexpr uint64_t kUartBase = 0x2'3520'4000;
inline constexpr uint64_t kCountersBase = 0x2'1003'0000;

/// The ISP clock in MHz, 32 bits.
inline constexpr uint64_t kClockRegister = 0x2'2B16'0020;

/// 64 bits. The processor clears `kKeepPowered` before it waits to be switched off.
inline constexpr uint64_t kPowerRegister = 0x2'2B14'0008;
inline constexpr base::Bit kKeepPowered{9};

/// 32 bits each. The processor sets `kRun` in the first at start; in the second it ends a shutdown.
inline constexpr uint64_t kRunControlRegister = kInterruptControllerBase + 0x40;
inline constexpr uint64_t kRunStatusRegister = kInterruptControllerBase + 0x48;
inline constexpr base::Bit kRun{0};

}  // namespace bsp::wire
