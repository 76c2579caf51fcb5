// The ISP's four hardware timers, in the processor's host interface block one after the other. A
// timer counts the ISP timer clock divided by (divisor + 1) and raises its interrupt when the
// count reaches its target, where it starts again from 0 (auto-reload) or stops. Every register
// has 32 bits.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace q6isp::wire::isp_timer {

inline constexpr unsigned kCount = 4;
inline constexpr uint64_t kFirstBase = 0x2'2BAE'4000;
inline constexpr uint64_t kStride = 0x20;
/// Interrupt lines 8-11, one a timer.
inline constexpr int kFirstLine = 8;
/// The ISP timer clock.
inline constexpr uint32_t kClockHz = 24'000'000;

constexpr uint64_t Base(unsigned timer) { return kFirstBase + kStride * timer; }

inline constexpr uint32_t kConfig = 0x00;
inline constexpr uint32_t kControl = 0x04;
inline constexpr uint32_t kValue = 0x08;
inline constexpr uint32_t kTarget = 0x0C;
inline constexpr uint32_t kInterruptEnable = 0x10;
/// Write-one-to-clear.
inline constexpr uint32_t kInterruptStatus = 0x14;

/// Of kConfig. The older generation has a 4-bit divisor, a 2-bit source and the edge at bit 24.
inline constexpr base::Field kDivisor{.shift = 0, .width = 8};
inline constexpr base::Field kDivisorOlder{.shift = 0, .width = 4};
inline constexpr base::Bit kAutoReload{8};
/// The count starts at an edge of the selected trigger source rather than at the enable.
inline constexpr base::Bit kExternalTrigger{16};
inline constexpr base::Field kTriggerSource{.shift = 20, .width = 5};
inline constexpr base::Field kTriggerSourceOlder{.shift = 20, .width = 2};
inline constexpr base::Bit kTriggerEdge{25};
inline constexpr base::Bit kTriggerEdgeOlder{24};

/// Of kControl: kClear starts the count again from 0.
inline constexpr base::Bit kEnable{0};
inline constexpr base::Bit kClear{4};

/// Of kInterruptEnable and kInterruptStatus: the four interrupt sources. kTargetReached is set
/// when the count reaches the target.
inline constexpr base::Bit kSourceZero{0}, kTargetReached{4}, kSourceEight{8}, kSourceTwelve{12};
inline constexpr uint32_t kAllSources = 0x1111;
/// The older generation's three sources.
inline constexpr uint32_t kAllSourcesOlder = 0x111;

}  // namespace q6isp::wire::isp_timer
