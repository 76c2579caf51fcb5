// The identifiers of the kernel's own I/O-reporting channels.
#pragma once

#include <cstdint>

namespace kernel::wire::statistics {

inline constexpr uint64_t kDutyCycle = 0x525444757479436C;  ///< Percent.
inline constexpr uint64_t kSleepCount = 0x5254536C70436E74;
inline constexpr uint64_t kWakeCount = 0x525457616B436E74;
inline constexpr uint64_t kFreeHeap = 0x5254485046524545;  ///< Bytes.
inline constexpr uint64_t kTotalHeap = 0x52544850414C4C00;

/// For each of two states, how often it was entered and for how many microseconds in all.
inline constexpr uint64_t kPowerState = 0x52544F6E4F666674;
inline constexpr uint32_t kAsleepState = 0, kAwakeState = 1;

/// Arrays by thread id, in bytes. The last row is the interrupt stack.
inline constexpr uint64_t kUsedStack = 0x525453544B550000;
inline constexpr uint64_t kTotalStack = 0x525453544B410000;

/// Arrays by thread id, in microseconds. The last three rows are fast interrupts, supervisor calls
/// and interrupts.
inline constexpr uint64_t kThreadTime = 0x5254546845785474;
inline constexpr uint64_t kMaskedTime = 0x5254546850445474;

}  // namespace kernel::wire::statistics
