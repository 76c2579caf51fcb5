// The kernel's fatal stop, and the codes with which the processor halts.
#pragma once

#include <cstdint>

namespace kernel {

/// Why the processor was parked for good; the argument of `_mrl_platform_halt`.
enum class HaltCode : uint32_t {
  kNone = 0,
  kMainReturned = 2,
  kUnhandledException = 3,
  kAbort = 4,
  /// The host asked for a stop, or a fast interrupt reached the interrupt unit.
  kStopped = 6,
};

}  // namespace kernel

/// Masks interrupts, writes the message into the crash log and halts. Callable from any context.
[[noreturn, gnu::format(printf, 1, 2)]] void MRL_abort(const char* format, ...);
