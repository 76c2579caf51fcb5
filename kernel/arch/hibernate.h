// Saving the processor's context for a power-off, and the counts of sleeps and wake-ups.
#pragma once

#include <cstdint>

#include "base/function_ref.h"

/// Saves the context into the power section, then calls `sleep`, in which the power may go. True
/// when `sleep` returned; false when the host restarted the image with its memory kept and
/// execution came back through the resume path. Call it from a thread, with interrupts masked.
bool _mrl_arch_hibernate(base::FunctionRef<void()> sleep);

/// Waits for an interrupt on a core that may lose its registers meanwhile; true when it did.
extern "C" bool wait_for_interrupt_retention();

/// Parks the shared page-table record and waits for the power to go.
[[noreturn]] void _mrl_arch_power_off();

/// `_arm_hb_sleep_count` and `_arm_hb_wake_count` of the power section.
uint32_t _mrl_arch_sleep_count();
uint32_t _mrl_arch_wake_count();
