// Tasks as exception frames on their own stacks. Directives enter by supervisor call.
#include "rtxc/port.h"

#include <cstdint>
#include <new>

#include "base/arithmetic.h"
#include "rtxc/exception_frame.h"

extern "C" {

/// Where entry.S keeps the floating-point state of the task that runs, or is about to.
[[gnu::used]] constinit std::byte* rtxc_fpu_state = nullptr;

void rtxc_restore();

/// Called by RTXCHandler on the kernel's stack. The caller's x0 points to the directive.
void* rtxc_dispatch(rtxc::ExceptionFrame* frame) {
  (*reinterpret_cast<rtxc::Directive*>(frame->x[0]))();
  return rtxc::Reschedule(frame);
}

}  // extern "C"

namespace rtxc::port {
namespace {

/// Level 1 on its own stack pointer; debug, SError and FIQ masked, IRQ enabled.
constexpr uint64_t kTaskStatus = 0x345;
constexpr uintptr_t kStackAlignment = 16;

}  // namespace

void Prepare(Context& context, std::span<std::byte> stack, void (*entry)()) {
  const auto end = reinterpret_cast<uintptr_t>(stack.data() + stack.size());
  const uintptr_t place = base::AlignDown(end, kStackAlignment) - sizeof(ExceptionFrame);
  context = {};
  context.frame = new (reinterpret_cast<void*>(place)) ExceptionFrame{
      .link = reinterpret_cast<uintptr_t>(rtxc_restore),
      .elr = reinterpret_cast<uintptr_t>(entry),
      .spsr = kTaskStatus,
  };
}

void Discard(Context&) {}

void Label(Context&, const char*) {}

void Select(Context& context) { rtxc_fpu_state = context.floating_point; }

void Trap(Directive directive) {
  register Directive* request asm("x0") = &directive;
  asm volatile("svc #0x10" : : "r"(request) : "memory");
}

}  // namespace rtxc::port
