/*
 * Reports whether interrupts are enabled, and opens the mask for a moment to let pending ones in.
 */
#include "kernel/interrupts.h"

#include "hal/cpu.h"
#include "kernel/arch/context.h"
#include "kernel/core/tracekit.h"

bool MRL_are_interrupts_enabled() { return hal::InterruptsEnabled(); }

void kernel::arch::TakePendingInterrupts() {
  hal::EnableInterrupts();
  // Without this barrier the mask could close again before a pending interrupt is taken.
  hal::InstructionBarrier();
  hal::DisableInterrupts();
}
