// What the kernel needs of the processor. A "frame" is whatever resumes a task: its exception frame
// on arm64, its fiber natively.
#pragma once

#include <cstddef>
#include <span>

#include "base/function_ref.h"

namespace rtxc {

using Directive = base::FunctionRef<void()>;

namespace port {

struct Context {
  void* frame = nullptr;
  /// FPCR, FPSR and q0 to q31, while the task is not running.
  alignas(16) std::byte floating_point[528] = {};
};

/// Makes `context` start `entry` on `stack`, with interrupts enabled.
void Prepare(Context& context, std::span<std::byte> stack, void (*entry)());
/// The context will not be resumed again. It may be the running one.
void Discard(Context& context);
void Label(Context& context, const char* name);
/// `context` is the one that the kernel resumes next.
void Select(Context& context);

/// Runs `directive` with interrupts masked and `_isrcnt` raised, then resumes the frame that
/// Reschedule() answers. Returns when the caller runs again, with its mask as it was.
void Trap(Directive directive);

}  // namespace port

/// Takes the frame of the running task and answers that of the most urgent ready one.
void* Reschedule(void* frame);

}  // namespace rtxc
