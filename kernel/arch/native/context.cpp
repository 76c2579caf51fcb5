// Thread contexts and vectors on the native port. A thread is a fiber with a stack of the rig's, so
// the stack that the kernel gave it stays unused. Handlers run on the fiber that they interrupt.
#include "kernel/arch/context.h"

#include <new>
#include <utility>

#include "hal/cpu.h"
#include "kernel/arch/exception.h"
#include "kernel/arch/guarded.h"
#include "kernel/arch/native/frame.h"
#include "kernel/arch/port.h"
#include "kernel/interrupts.h"

namespace kernel::arch {

struct Context {
  wire::RegisterFrame frame{};
  ThreadEntry entry = nullptr;
  void* argument = nullptr;
  bool masked = false;  ///< It left the processor by a call of its own, not by an interrupt.
};

namespace {

/// Stands in until the boot code is adopted.
constinit Context boot_context;
constinit Context* running = &boot_context;
constinit bool in_handler = false;
constinit bool fiq_enabled = false;

void RunThread(void* argument) {
  const Context& context = *static_cast<Context*>(argument);
  hal::EnableInterrupts();
  context.entry(context.argument);
  ThreadReturned();
}

void Reschedule(bool masked) {
  running->masked = masked;
  in_handler = true;
  Context* const next = HandleSupervisorCall(running);
  in_handler = false;
  if (std::exchange(running, next) != next) hal::native::SwitchTo(FiberOf(next->frame));
}

void InterruptVector() {
  in_handler = true;
  const bool reschedule = HandleInterrupt();
  in_handler = false;
  if (reschedule) Reschedule(/*masked=*/false);
}

bool FaultVector(uint64_t address, bool is_write) {
  constexpr base::Field kClass{.shift = 26, .width = 6};
  constexpr base::Bit kWrite{6};
  hal::Write<hal::sysreg::kEsr>(kClass.of(kClassDataAbort) | kWrite.of(is_write));
  hal::Write<hal::sysreg::kFar>(address);

  // The innermost call site is this function's own; the next one made the access.
  uint64_t sites[2] = {};
  hal::native::Backtrace(hal::native::CurrentFiber(), sites);
  wire::RegisterFrame frame{.elr = sites[1],
                            .spsr = in_handler ? kHandlerModeStatus : kThreadModeStatus};
  SetFiber(frame, hal::native::CurrentFiber());

  const bool was_in_handler = std::exchange(in_handler, true);
  _mrl_arch_exception(&frame, kClassDataAbort);
  in_handler = was_in_handler;
  return frame.elr == sites[1];
}

}  // namespace

Context* CreateContext(const char* name, std::span<std::byte>, ThreadEntry entry, void* argument) {
  auto* context = new (std::nothrow) Context{.entry = entry, .argument = argument};
  if (context != nullptr)
    SetFiber(context->frame, hal::native::CreateFiber(name, RunThread, context));
  return context;
}

Context* AdoptBootContext(const char* name) {
  auto* context = new (std::nothrow) Context;
  if (context == nullptr) return nullptr;
  SetFiber(context->frame, hal::native::CurrentFiber());
  if (name != nullptr) hal::native::NameFiber(hal::native::CurrentFiber(), name);
  return running = context;
}

void DestroyContext(Context* context) {
  if (context == nullptr) return;
  hal::native::DestroyFiber(FiberOf(context->frame));
  delete context;
}

const wire::RegisterFrame& SavedFrame(const Context& context) { return context.frame; }
bool ResumesMasked(const Context& context) { return context.masked; }
void SupervisorCall() { Reschedule(/*masked=*/true); }

void InstallVectors() {
  hal::native::SetInterruptVector(InterruptVector);
  hal::native::SetFaultVector(FaultVector);
}

// This processor raises neither SErrors nor fast interrupts.
void UnmaskSError() {}

// Nor has it vectors to switch: a guarded call runs on the caller's fiber.
uintptr_t GuardedVectorBase() { return 0; }
uintptr_t GuardedAbortVector() { return 0; }

}  // namespace kernel::arch

bool MRL_arch_in_thread_context() { return !kernel::arch::in_handler; }
bool MRL_enable_fiq(bool enable) { return std::exchange(kernel::arch::fiq_enabled, enable); }

void _mrl_arch_guarded_enter(kernel::arch::GuardedEntry entry, void* argument, uintptr_t,
                             uintptr_t) {
  entry(argument);
}
