// Interrupt masking. Masked sections nest through the returned flag, and their time is accounted.
#pragma once

#include "hal/cpu.h"

/// For the interrupt mask calls: both act only on the outermost section, whose argument is true.
void _mrl_tracekit_interrupt_timing_start(bool were_enabled);
void _mrl_tracekit_interrupt_timing_stop(bool unmasking);

namespace kernel::detail {
/// Set while the statistics account a context's time, masked time included; kept by the tracekit.
/// Inline so that a mask costs no call while nothing is accounted.
inline constinit bool masked_time_accounted = false;
}  // namespace kernel::detail

/// Masks IRQs; true when they were unmasked before.
[[nodiscard]] inline bool MRL_disable_interrupts() {
  const bool were_enabled = hal::DisableInterrupts();
  if (kernel::detail::masked_time_accounted) [[unlikely]]
    _mrl_tracekit_interrupt_timing_start(were_enabled);
  return were_enabled;
}
/// Unmasks IRQs when `were_enabled`, the answer of the matching `MRL_disable_interrupts`.
inline void MRL_restore_interrupts(bool were_enabled) {
  if (kernel::detail::masked_time_accounted) [[unlikely]]
    _mrl_tracekit_interrupt_timing_stop(were_enabled);
  hal::RestoreInterrupts(were_enabled);
}
/// As `MRL_disable_interrupts`: fast interrupts stay as they are.
[[nodiscard]] inline bool MRL_disable_all_interrupts() { return MRL_disable_interrupts(); }
inline void MRL_enable_interrupts() { MRL_restore_interrupts(true); }
inline void MRL_restore_all_interrupts(bool were_enabled) { MRL_restore_interrupts(were_enabled); }
inline void MRL_enable_all_interrupts() { MRL_restore_interrupts(true); }
[[nodiscard]] bool MRL_are_interrupts_enabled();
/// Unmasks or masks fast interrupts; true when they were unmasked before.
bool MRL_enable_fiq(bool enable);

/// True on a thread's stack or the boot stack; false in interrupt and exception handlers.
[[nodiscard]] bool MRL_arch_in_thread_context();

/// Sleeps until an interrupt is pending, whether it is masked or not.
void _mrl_arch_wait_for_interrupt();

namespace kernel {

/// Keeps IRQs masked for a scope.
class InterruptsMasked {
 public:
  InterruptsMasked() : were_enabled_(MRL_disable_interrupts()) {}
  ~InterruptsMasked() { MRL_restore_interrupts(were_enabled_); }
  InterruptsMasked(const InterruptsMasked&) = delete;
  InterruptsMasked& operator=(const InterruptsMasked&) = delete;

  bool were_enabled() const { return were_enabled_; }

 private:
  const bool were_enabled_;
};

/// Keeps IRQs and FIQs masked for a scope.
class AllInterruptsMasked {
 public:
  AllInterruptsMasked() : fiqs_were_enabled_(MRL_enable_fiq(false)) {}
  ~AllInterruptsMasked() { MRL_enable_fiq(fiqs_were_enabled_); }
  AllInterruptsMasked(const AllInterruptsMasked&) = delete;
  AllInterruptsMasked& operator=(const AllInterruptsMasked&) = delete;

 private:
  InterruptsMasked irqs_;
  const bool fiqs_were_enabled_;
};

}  // namespace kernel
