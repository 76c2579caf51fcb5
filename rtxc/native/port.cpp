// Tasks as fibers. A fiber has a large guarded stack of its own, so the task's stack stays unused.
#include "rtxc/port.h"

#include "hal/cpu.h"
#include "hal/native/processor.h"
#include "rtxc/native/interrupt.h"
#include "rtxc/rtxc.h"

namespace rtxc::port {
namespace {

using hal::native::Fiber;

Fiber* FiberOf(const Context& context) { return static_cast<Fiber*>(context.frame); }

/// The frame of the running task, kept here to spare each directive a call to the processor.
constinit Fiber* running = nullptr;

template <typename Body>
void RunInKernel(Body body) {
  if (!running) running = hal::native::CurrentFiber();
  ++_isrcnt;
  Fiber* const next = static_cast<Fiber*>(body(running));
  --_isrcnt;
  if (next == running) return;
  running = next;
  hal::native::SwitchTo(next);
}

void Start(void* entry) {
  hal::EnableInterrupts();
  reinterpret_cast<void (*)()>(entry)();
}

}  // namespace

void Prepare(Context& context, std::span<std::byte>, void (*entry)()) {
  context.frame = hal::native::CreateFiber("task", Start, reinterpret_cast<void*>(entry));
}

void Discard(Context& context) { hal::native::DestroyFiber(FiberOf(context)); }

void Label(Context& context, const char* name) { hal::native::NameFiber(FiberOf(context), name); }

void Select(Context&) {}

void Trap(Directive directive) {
  hal::InterruptGuard masked;
  RunInKernel([&](void* frame) {
    directive();
    return Reschedule(frame);
  });
}

void RunInterrupt(void* (*handler)(void* frame)) { RunInKernel(handler); }

}  // namespace rtxc::port
