// Saving the processor's context for a power-off, and the counts of sleeps and wake-ups.
#pragma once

#include <cstdint>

/// Saves the context into the power section and returns true. When the host restarts the image with
/// its memory kept, the call returns a second time, with false. Call it with interrupts masked, and
/// do not return from the calling function before the power goes.
[[nodiscard, gnu::returns_twice]] bool _mrl_arch_hibernate();

/// Parks the shared page-table record and waits for the power to go.
[[noreturn]] void _mrl_arch_power_off();

/// `_arm_hb_sleep_count` and `_arm_hb_wake_count` of the power section.
uint32_t _mrl_arch_sleep_count();
uint32_t _mrl_arch_wake_count();
