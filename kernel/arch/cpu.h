// Which processor this is, and the implementation-defined settings that it needs.
#pragma once

#include <cstdint>

/// The model number, 2 to 9. Stops the system on a processor that it does not know.
uint32_t _mrl_arch_cpu_model();
/// Applies the model's settings: at boot, and again after a state that lost them.
void _mrl_arch_cpu_tune();
/// Whether the core can keep its state while it is powered down in a wait for interrupt.
bool _mrl_arch_has_retention();
/// The one setting that must precede the MMU. It touches no memory.
void _mrl_arch_cpu_early_tune();
/// What model 6 needs before every wait for an interrupt; nothing on the others.
void wait_for_interrupt_hwp_workaround();
