// Commands of the test image for boot, exceptions, memory and power. Most are one kernel call and
// answer its result. Addresses in the argument are sign-extended, so that they reach the upper
// space.
#pragma once

#include "kernel/tests/image/wire/commands.h"

namespace ktest::wire {

enum class ArchCommand : uint8_t {
  kSetOperand,  ///< A second argument, for the commands that name it.

  // Boot.
  kReadSoc,
  kReadMarker,  ///< A word of the initialised data, `ktest_marker`.
  kBootArgumentsAddress,

  // Exceptions.
  kPeek,  ///< (address) 32 bits.
  kPoke,  ///< (address) the operand.
  kPokeFromInterrupt,
  kAbort,
  kSkipDataAborts,   ///< Installs a hook. Answers how many it has skipped.
  kRetryDataAborts,  ///< (cookie) Installs a hook that assumes it.
  kFaultInHook,      ///< Installs a hook that faults itself.
  kBacktrace,  ///< (room, up to 8) The entries used above bit 32, and the low half of the last.

  // Heap.
  kCheckAllocator,  ///< 0, or the line of the check that failed.
  kHeapBlockAddress,
  kReadFreedBlock,

  // Virtual memory; the operand is the size.
  kMapDevice,  ///< (physical)
  kMapMemory,  ///< (physical)
  kUnmap,      ///< (address)
  kSetFlags,   ///< (address) of one page; the operand is the flags.
  kLookUp,     ///< (address)
  kTranslate,  ///< (address)
  kSwitchContext,

  // Cookies.
  kSetKind,
  kRegisterRemote,  ///< (physical) of the operand's size. The status, or else the cookie.
  kCookieAddress,   ///< (cookie), as are the next ones.
  kAssume,
  kRelease,
  kUnregister,
  kCleanRange,
  kInvertBuffer,    ///< Answers the address of the bytes that it worked on.
  kHoldTransients,  ///< (hold, or else release)

  // Power.
  kStartTicker,  ///< (period in µs) Each tick wakes a thread that takes one `SeriesStep`.
  kTicks,
  kSeries,  ///< That thread's latest value, as bits.
  kSeriesSteps,
  kSleepCount,
  kWakeCount,
  kWatchPower,      ///< Registers three callbacks, numbered from 1.
  kHoldOnNextIdle,  ///< (callback) It takes a hold when it is next told of idle.
  kNextPowerEvent,  ///< A `PowerEvent`, or 0.
};

template <>
struct GroupOf<ArchCommand> {
  static constexpr Group kValue = Group::kArch;
};

inline constexpr uint32_t kLinkedMarker = 0x600DDA7A;

constexpr double SeriesStep(double value) { return value * 0.999 + 1.0 / 3; }

constexpr uint64_t PowerEvent(unsigned callback, unsigned from, unsigned to) {
  return callback << 16 | from << 8 | to;
}

}  // namespace ktest::wire
