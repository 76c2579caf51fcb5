// The processor: its interrupt mask, waiting, barriers and the system counter.
#pragma once

#include "base/time.h"
#include "hal/port.h"
#include "hal/system_registers.h"

namespace hal {

inline bool InterruptsEnabled() { return port::InterruptsEnabled(); }

/// A pending interrupt is taken at once.
inline void EnableInterrupts() { port::UnmaskInterrupts(); }

/// Masks IRQs and answers whether they were enabled.
inline bool DisableInterrupts() {
  const bool were_enabled = port::InterruptsEnabled();
  port::MaskInterrupts();
  return were_enabled;
}

inline void RestoreInterrupts(bool were_enabled) {
  if (were_enabled) EnableInterrupts();
}

/// Keeps IRQs masked for its scope. Guards nest.
class [[nodiscard]] InterruptGuard {
 public:
  InterruptGuard() : were_enabled_(DisableInterrupts()) {}
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;
  ~InterruptGuard() { RestoreInterrupts(were_enabled_); }

 private:
  bool were_enabled_;
};

/// Whether the IRQ input is raised, masked or not.
inline bool IrqPending() { return isr::kIrqPending.in(Read<sysreg::kIsr>()); }

/// Sleeps until an interrupt is pending, masked or not. If it is not masked, it is taken before
/// this returns.
inline void WaitForInterrupt() { port::WaitForInterrupt(); }

/// Belongs in every loop that spins on plain memory or on the counter: it lets the other side run.
inline void relax() { port::Relax(); }
/// As `times` calls of relax(), for a spin that looks less often than it relaxes.
inline void relax(uint32_t times) { port::Relax(times); }

/// Masks interrupts and stops for good: the end of every fatal path.
[[noreturn]] void Stop();

/// Orders memory accesses as other observers see them (`dmb sy`).
inline void MemoryBarrier() { port::MemoryBarrier(); }
/// Waits until earlier accesses and maintenance are complete (`dsb sy`).
inline void DataBarrier() { port::DataBarrier(); }
/// Makes changes of system registers take effect (`isb`).
inline void InstructionBarrier() { port::InstructionBarrier(); }

/// The system counter, which all processors share.
inline base::Ticks Counter() {
  InstructionBarrier();
  return base::Ticks(Read<sysreg::kCntpct>());
}

}  // namespace hal
