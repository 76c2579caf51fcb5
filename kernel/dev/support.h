// Small pieces that many drivers share: passing errors on, polling, and locking where the caller
// may be unable to block.
#pragma once

#include <optional>
#include <span>

#include "base/time.h"
#include "hal/cpu.h"
#include "kernel/core/format.h"
#include "kernel/core/lock.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/timer_call.h"
#include "kernel/dev/timebase.h"
#include "kernel/interrupts.h"
#include "kernel/status.h"

namespace kernel {

/// A driver's time-out of zero waits without limit.
inline constexpr base::Micros kNoTimeLimit{0};

/// Spins until `done()`, calling `pause()` between two looks.
void Poll(auto done, auto pause) {
  while (!done()) pause();
}
void Poll(auto done) {
  Poll(done, [] { hal::relax(); });
}

/// Spins until `done()`, calling `pause()` between two looks; false when `limit` passes first.
[[nodiscard]] bool PollFor(base::Micros limit, auto done, auto pause) {
  if (limit == kNoTimeLimit) {
    Poll(done, pause);
    return true;
  }
  if (done()) return true;
  const base::Micros start = MRL_timebase_get_time();
  while (true) {
    // The clock is read first, so that a long preemption is not mistaken for a time-out.
    const bool expired = MRL_timebase_get_time() - start > limit;
    if (done()) return true;
    if (expired) return false;
    pause();
  }
}
[[nodiscard]] bool PollFor(base::Micros limit, auto done) {
  return PollFor(limit, done, [] { hal::relax(); });
}

[[nodiscard]] inline MRL_status WaitFor(base::Micros limit, mrl_semaphore& semaphore) {
  return limit == kNoTimeLimit ? MRL_semaphore_wait(&semaphore)
                               : MRL_semaphore_wait_timeout(&semaphore, limit);
}

/// Labels a device's crash-log section: with its name or, lacking one, its record's address.
inline void NameDevice(std::span<char> label, const char* name, const void* device) {
  if (name != nullptr) {
    Format(label, "%s", name);
  } else {
    Format(label, "%p", device);
  }
}

/// Makes `call` run the member function `kMember` of `object`.
template <auto kMember, typename Object>
void BindTimer(_mrl_timer_call& call, Object* object) {
  call.callback = mrl_callback<>::To<kMember>(object).function;
  call.argument = object;
}

/// Holds a lock for a scope, except with interrupts masked, as on the way into and out of sleep:
/// then nobody else runs, and the caller could not block.
template <typename Guard>
class GuardUnlessMasked {
 public:
  explicit GuardUnlessMasked(auto& lock) {
    if (MRL_are_interrupts_enabled()) guard_.emplace(lock);
  }

 private:
  std::optional<Guard> guard_;
};

}  // namespace kernel
