// Synchronous exceptions and SErrors: hooks that may recover from them, and the backtrace.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernel/arch/context.h"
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

/// Exception frames and thread contexts both have the register frame's layout.
inline const kernel::wire::RegisterFrame* _mrl_arch_get_register_frame_from_exception_frame(
    const kernel::wire::RegisterFrame* frame) {
  return frame;
}
inline const kernel::wire::RegisterFrame* _mrl_arch_get_register_frame_from_thread_context(
    const kernel::arch::Context* context) {
  return &kernel::arch::SavedFrame(*context);
}
/// False for a frame taken on the handler stack.
bool _mrl_arch_is_register_frame_in_thread_context(const kernel::wire::RegisterFrame* frame);

/// Writes the data cache back, so that the host finds what it shares, and declines the exception.
MRL_status orvExceptionCacheHook(kernel::wire::RegisterFrame* frame,
                                 kernel::wire::ExceptionKind kind);
/// Puts `orvExceptionCacheHook` on all three lists.
void orvExceptionHooksInstall();
