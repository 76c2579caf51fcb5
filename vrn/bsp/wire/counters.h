// The camera processor's performance counters. Counter 0 counts cycles; 2 to 9 are programmable.
#pragma once

#include <cstdint>

#include "base/bits.h"

namespace bsp::wire::counters {

inline constexpr uint64_t kSize = 0x4000;
inline constexpr unsigned kCount = 10, kCycles = 0, kFirstProgrammable = 2;

/// 64 bits.
inline constexpr uint64_t kGlobalControl = 0x008;
inline constexpr base::Field kGlobalEnable{.shift = 0, .width = 8};

/// 64 bits.
inline constexpr uint64_t kCounterControl = 0x018;
constexpr base::Bit Enable(unsigned counter) { return {counter + (counter < 8 ? 8 : 32)}; }
constexpr base::Bit Interrupt(unsigned counter) { return {Enable(counter).shift + 8}; }

/// 32 bits, for four programmable counters each.
constexpr uint64_t EventRegister(unsigned counter) { return counter < 6 ? 0x050 : 0x060; }
constexpr base::Field Event(unsigned counter) {
  return {.shift = 8 * ((counter - kFirstProgrammable) % 4), .width = 8};
}

/// 32 bits each.
inline constexpr uint64_t kOverflow = 0x0D0;
constexpr uint64_t Value(unsigned counter) { return 0x100 + 8 * counter; }

}  // namespace bsp::wire::counters
