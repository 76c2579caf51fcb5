#include "kernel/interrupts.h"

#include "hal/cpu.h"
#include "kernel/arch/context.h"
#include "kernel/core/tracekit.h"

bool MRL_disable_interrupts() {
  const bool were_enabled = hal::DisableInterrupts();
  _mrl_tracekit_interrupt_timing_start(were_enabled);
  return were_enabled;
}

void MRL_restore_interrupts(bool were_enabled) {
  _mrl_tracekit_interrupt_timing_stop(were_enabled);
  hal::RestoreInterrupts(were_enabled);
}

bool MRL_are_interrupts_enabled() { return hal::InterruptsEnabled(); }

void kernel::arch::TakePendingInterrupts() {
  hal::EnableInterrupts();
  hal::InstructionBarrier();
  hal::DisableInterrupts();
}
