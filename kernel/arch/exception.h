// Synchronous exceptions and SErrors: hooks that may recover from them, and the backtrace.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/status.h"
#include "kernel/wire/register_frame.h"

namespace kernel {

/// Answers one of the `MRL_ST_HANDLED_*` codes, or anything else to decline.
using ExceptionHook = MRL_status (*)(wire::RegisterFrame* frame, wire::ExceptionKind kind);

/// The lists of `_mrl_exception_hook_lists`.
enum class ExceptionHookList : uint8_t { kUndefined, kInstructionAbort, kDataAbortOrSError };

}  // namespace kernel

/// Appends a hook to a list. Threads and boot code only.
[[nodiscard]] MRL_status _mrl_exception_hook_add(kernel::ExceptionHookList list,
                                                 kernel::ExceptionHook hook);

/// Offers the exception to the hooks; when none takes it, writes the crash log and halts.
extern "C" void _mrl_arch_exception(kernel::wire::RegisterFrame* frame, uint32_t exception_class);

/// Walks the frame pointers from `frame`, or from the caller when it is null. Returns the entries
/// written, of which the last may be a `wire::BacktraceMarker`.
size_t _mrl_arch_backtrace(const kernel::wire::RegisterFrame* frame, uint64_t* entries,
                           size_t count);

/// Writes the data cache back, so that the host finds what it shares, and declines the exception.
MRL_status orvExceptionCacheHook(kernel::wire::RegisterFrame* frame,
                                 kernel::wire::ExceptionKind kind);
/// Puts `orvExceptionCacheHook` on all three lists.
void orvExceptionHooksInstall();
