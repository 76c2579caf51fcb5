// The clock: client timers and the time-outs of waits, in one list ordered by expiry.
#include <algorithm>

#include "rtxc/kernel.h"

namespace rtxc {
namespace {

// Keeps the armed timers in one list, soonest first, so that a tick need only look at the front.
// KS_ISRtick() advances `now` and takes each due timer off the list before Expire() wakes a
// sleeper or signals a semaphore, which lets a periodic timer be armed again there. The calls that
// tasks make on timers mask interrupts, so that a tick never meets a half-changed list.
constinit base::IntrusiveList<_clkblk, &_clkblk::link> armed;
constinit uint64_t now = 0;

void Expire(_clkblk& timer) {
  if (timer.sleeper) return Wake(*timer.sleeper, RC_TIMEOUT);
  if (timer.period > 0) Arm(timer, timer.period);
  if (timer.semaphore != 0) KS_ISRsignal(timer.semaphore);
}

}  // namespace

void Arm(_clkblk& timer, TICKS ticks) {
  Disarm(timer);
  // At least one tick ahead, so a period cannot come due again within the same KS_ISRtick() loop.
  // At 100, 5 ticks give 105.
  timer.expiry = now + std::max(ticks, 1);
  armed.InsertSorted(timer, [](const _clkblk& a, const _clkblk& b) { return a.expiry < b.expiry; });
}

void Disarm(_clkblk& timer) {
  if (armed.Contains(timer)) armed.Remove(timer);
}

}  // namespace rtxc

void KS_ISRtick() {
  using rtxc::armed;
  ++rtxc::now;
  while (!armed.empty() && armed.front()->expiry <= rtxc::now) rtxc::Expire(*armed.PopFront());
}

_clkblk* KS_alloc_timer() {
  hal::InterruptGuard masked;
  for (_clkblk& timer : std::span(_clkq, _ntmrs)) {
    if (timer.allocated) continue;
    timer = {.allocated = true};
    return &timer;
  }
  return nullptr;
}

void KS_free_timer(_clkblk* timer) {
  hal::InterruptGuard masked;
  // A block still in the list would be overwritten there by a later KS_alloc_timer().
  rtxc::Disarm(*timer);
  timer->allocated = false;
}

void KS_start_timer(_clkblk* timer, TICKS ticks, TICKS period, SEMA semaphore) {
  hal::InterruptGuard masked;
  timer->semaphore = semaphore;
  timer->period = period;
  rtxc::Arm(*timer, ticks);
}

void KS_restart_timer(_clkblk* timer, TICKS ticks, TICKS period) {
  KS_start_timer(timer, ticks, period, timer->semaphore);
}

void KS_stop_timer(_clkblk* timer) {
  hal::InterruptGuard masked;
  rtxc::Disarm(*timer);
}
