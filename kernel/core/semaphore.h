// The kernel semaphore: a two-state event in one word. Signals do not accumulate.
//
// Any context may signal, also with interrupts masked; threads wait, on one semaphore or several.
// Waiters are granted in order of priority, then of arrival. A zeroed semaphore is empty and
// usable.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/time.h"
#include "kernel/status.h"

struct mrl_semaphore {
  std::atomic<uintptr_t> word = 0;
};

/// Empties the semaphore and enters it in the kernel's registry. Threads only.
MRL_status MRL_semaphore_init(mrl_semaphore* semaphore);
/// Nobody may be waiting.
MRL_status MRL_semaphore_uninit(mrl_semaphore* semaphore);
/// Sets aside registry slots and waiter records, so that later calls need not allocate.
MRL_status MRL_semaphore_preallocate(size_t count, size_t nubs_per_semaphore);

/// MRL_ST_OK when a thread was woken, MRL_ST_NOTHING_WOKEN when the signal was recorded.
MRL_status MRL_semaphore_signal(mrl_semaphore* semaphore);
/// `MRL_semaphore_signal` in the shape of a timer or interrupt callback.
void _mrl_semaphore_signal_callback(void* semaphore);

MRL_status MRL_semaphore_wait(mrl_semaphore* semaphore);
/// MRL_ST_TIMED_OUT when the time passes first. Zero never blocks; a negative time is refused.
[[nodiscard]] MRL_status MRL_semaphore_wait_timeout(mrl_semaphore* semaphore, base::Micros timeout);
/// Takes a recorded signal, or answers MRL_ST_NOT_OWNER.
MRL_status MRL_semaphore_try(mrl_semaphore* semaphore);

/// Waits for any semaphore of a null-terminated list and takes it; of several that are signalled
/// already, the first. `granted` may be null.
MRL_status MRL_semaphore_wait_multiple(mrl_semaphore** granted, mrl_semaphore* const* list);

/// MRL_ST_SIGNALLED, MRL_ST_HAS_WAITER, or MRL_ST_NOTHING_WOKEN when it is empty.
[[nodiscard]] MRL_status MRL_semaphore_status(const mrl_semaphore* semaphore);
