// The seam between the scheduler and the processor: thread contexts and the supervisor call.
//
// Threads switch only in the supervisor-call handler, which a thread enters itself or which runs at
// the end of an interrupt that asked for it. The handler asks the scheduler which context to
// resume.
#pragma once

#include <cstddef>
#include <span>

#include "kernel/wire/register_frame.h"

namespace kernel::arch {

/// What the processor needs to resume one thread. Each port has its own.
struct Context;

using ThreadEntry = void (*)(void* argument);

/// A context that starts in `entry` on `stack`, interrupts unmasked; null without memory.
[[nodiscard]] Context* CreateContext(const char* name, std::span<std::byte> stack,
                                     ThreadEntry entry, void* argument);
/// Gives the running boot code a context, so that it can be switched out; null without memory.
[[nodiscard]] Context* AdoptBootContext(const char* name);
/// Frees a context that is not running and never will again.
void DestroyContext(Context* context);
/// The registers as of the context's last switch-out.
const wire::RegisterFrame& SavedFrame(const Context& context);

/// Enters the supervisor-call handler. Threads only, with IRQs masked; they are still masked on
/// return.
void SupervisorCall();
/// Briefly unmasks IRQs, without accounting, so that a pending one is taken. For the idle wait.
void TakePendingInterrupts();

/// `_mrl_init_stack`, on which the boot code and then the first thread run.
std::span<std::byte> InitialStack();
/// `_mrl_irq_stack`, filled with the stack pattern at boot.
std::span<std::byte> InterruptStack();
/// `_mrl_ext_stack`, which the image may hand to one of its threads.
std::span<std::byte> ExtraStack();

// The scheduler defines these three.

/// Whether the interrupt that is ending has to pass through the supervisor-call handler.
bool RescheduleRequested();
/// The supervisor-call handler's body: the context to resume, or null to stay in the current one.
Context* SelectContext();
/// Runs on a thread whose entry has returned.
[[noreturn]] void ThreadReturned();

}  // namespace kernel::arch
