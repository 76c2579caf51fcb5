// The list of timer calls changes only with interrupts masked. The decrementer runs while the list
// is not empty, armed for its head or for an earlier time.
#include "kernel/core/timer_call.h"

#include "kernel/dev/decrementer.h"
#include "kernel/dev/timebase.h"
#include "kernel/interrupts.h"

namespace {

constinit base::IntrusiveList<_mrl_timer_call, &_mrl_timer_call::link> armed_calls;

// Tells whether a delay in timebase ticks can go to the decrementer as it is or has to be
// converted first.
enum class DecrementerClock : uint8_t { kNotYetUsed, kSameAsTimebase, kItsOwn };
constinit DecrementerClock decrementer_clock = DecrementerClock::kNotYetUsed;

void _mrl_timer_expire(void*);

void SetDecrementerInUse(bool in_use) {
  (void)MRL_dev_control(&armv8_decrementer, MRL_DECREMENTER_SET_IN_USE, in_use);
}

// Runs once, at the first arming. The clocks count as the same if both turn one microsecond into
// the same number of ticks.
void TakeOverDecrementer() {
  armv8_decrementer.SetExpiryCallback({_mrl_timer_expire, nullptr});
  constexpr base::Micros kProbe(1);
  const bool same = armv8_decrementer.ToTicks(kProbe) == armv8_timebase.ToTicks(kProbe);
  decrementer_clock = same ? DecrementerClock::kSameAsTimebase : DecrementerClock::kItsOwn;
}

void _mrl_timer_arm_hardware(const _mrl_timer_call& call, base::Ticks now) {
  if (decrementer_clock == DecrementerClock::kNotYetUsed) TakeOverDecrementer();
  // A deadline that has passed becomes a delay of zero: with a deadline of 500, the delay is 80 at
  // time 420 and zero at time 620.
  const base::Ticks delay = call.deadline > now ? call.deadline - now : base::Ticks();
  // Zero means the same on either clock, so an overdue call skips the conversion.
  if (decrementer_clock == DecrementerClock::kSameAsTimebase || delay == base::Ticks()) {
    armv8_decrementer.Arm(delay);
  } else {
    _mrl_timer_arm_us(&armv8_decrementer, armv8_timebase.ToMicros(delay));
  }
}

void _mrl_timer_expire(void*) {
  while (_mrl_timer_call* const call = armed_calls.front()) {
    // Read anew in each round, because the callbacks take time and further calls may fall due
    // meanwhile.
    const base::Ticks now = armv8_timebase.Now();
    // Also covers an interrupt that came before the head was due, through rounding or because the
    // earlier call was moved or removed: it just arms again.
    if (call->deadline > now) return _mrl_timer_arm_hardware(*call, now);

    armed_calls.Remove(*call);
    if (call->period != base::Ticks()) {
      // Counts from the old deadline, not from now, so lateness does not add up. With deadline
      // 1000, period 100 and the time at 1250, this loop runs the callback for 1000, 1100 and
      // 1200, then arms for 1300.
      call->deadline += call->period;
      // The hardware is left alone here, since the loop arms it for whichever call is the head
      // once nothing more is due.
      _mrl_timer_insert(call, false);
    } else if (armed_calls.empty()) {
      SetDecrementerInUse(false);
    }
    // Comes last, when the list is settled, so the callback can cancel or rearm its own call. The
    // call is not touched afterwards, so the record of a one-shot call may end its life in there.
    if (call->callback) call->callback(call->argument);
  }
}

}  // namespace

void _mrl_timer_insert(_mrl_timer_call* call, bool arm_hardware) {
  if (armed_calls.Contains(*call)) armed_calls.Remove(*call);
  if (armed_calls.empty()) SetDecrementerInUse(true);
  armed_calls.InsertSorted(*call, [](const _mrl_timer_call& added, const _mrl_timer_call& listed) {
    return added.deadline < listed.deadline;
  });
  // Behind another head, the hardware is already set early enough. If this call was the head and
  // moved back, the old setting merely fires early and `_mrl_timer_expire` arms again.
  if (arm_hardware && armed_calls.front() == call)
    _mrl_timer_arm_hardware(*call, armv8_timebase.Now());
}

void MRL_timer_call_at_ticks(_mrl_timer_call* call, base::Ticks deadline, base::Ticks period) {
  // Masks before the fields are written: the call may already be listed, and the timer interrupt
  // must not see a new deadline with an old period or in an old position.
  const kernel::InterruptsMasked mask;
  call->deadline = deadline;
  call->period = period;
  _mrl_timer_insert(call, true);
}

void MRL_timer_call_after_ticks(_mrl_timer_call* call, base::Ticks delay) {
  MRL_timer_call_at_ticks(call, armv8_timebase.Now() + delay);
}

void MRL_timer_call_every_ticks(_mrl_timer_call* call, base::Ticks period) {
  MRL_timer_call_at_ticks(call, armv8_timebase.Now() + period, period);
}

void MRL_timer_call_after(_mrl_timer_call* call, base::Micros delay) {
  MRL_timer_call_after_ticks(call, armv8_timebase.ToTicks(delay));
}

void MRL_timer_call_every(_mrl_timer_call* call, base::Micros period) {
  MRL_timer_call_every_ticks(call, armv8_timebase.ToTicks(period));
}

void MRL_timer_cancel(_mrl_timer_call* call) {
  const kernel::InterruptsMasked mask;
  if (!armed_calls.Contains(*call)) return;
  // Has to be asked before the removal. Only the loss of the head changes what the decrementer
  // should wait for.
  const bool was_first = armed_calls.front() == call;
  armed_calls.Remove(*call);
  if (!was_first) return;
  if (armed_calls.empty()) {
    SetDecrementerInUse(false);
  } else {
    _mrl_timer_arm_hardware(*armed_calls.front(), armv8_timebase.Now());
  }
}

bool MRL_timer_is_armed(const _mrl_timer_call* call) {
  const kernel::InterruptsMasked mask;
  return armed_calls.Contains(*call);
}

// Leaves `*deadline` unwritten when nothing is armed. The time reported may already have passed if
// the interrupt is still pending.
MRL_status _mrl_timer_next_deadline(base::Micros* deadline) {
  const kernel::InterruptsMasked mask;
  if (armed_calls.empty()) return MRL_ST_EMPTY;
  *deadline = armv8_timebase.ToMicros(armed_calls.front()->deadline);
  return MRL_ST_OK;
}
