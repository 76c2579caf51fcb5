/*
 * Runs the power thread's timers, whose expiry posts an event bit. A software flag beside each
 * kernel timer decides whether that event still counts: arming sets it, taking or cancelling
 * clears it. Preparation fills in callback and argument, so it must come before the first arming.
 */
#include "gpufw/power/power_timers.h"

#include "gpufw/events.h"
#include "gpufw/link.h"
#include "gpufw/power.h"
#include "kernel/core/timer_call.h"

namespace gpufw {
namespace {

struct Timer {
  _mrl_timer_call call;
  bool armed = false;
  base::Micros interval{};
};
constinit Timer timers[4];

// In the order of PowerTimer, whose value indexes both this table and the timers.
constexpr uint32_t kEvents[4] = {power_event::kHoldRelease, power_event::kOffDelay,
                                 power_event::kDither, power_event::kTick};

Timer& Of(PowerTimer timer) { return timers[static_cast<uint32_t>(timer)]; }

}  // namespace

void orvPowerTimersPrepare() {
  for (uint32_t i = 0; i < 4; ++i) {
    MRL_timer_cancel(&timers[i].call);
    timers[i].call.callback = orvTimerCallback;
    // The pointer value itself carries the event bit; it points at nothing.
    timers[i].call.argument = reinterpret_cast<void*>(uintptr_t{power_event::Bit(kEvents[i])});
    timers[i].armed = false;
    timers[i].interval = {};
  }
}

void orvPowerTimerArm(PowerTimer timer, base::Micros after) {
  Timer& t = Of(timer);
  // Set before the timer starts, so that an expiry after a delay of 0 already finds the flag.
  t.armed = true;
  t.interval = after;
  MRL_timer_call_after(&t.call, after);
}

void orvPowerTimerCancel(PowerTimer timer) {
  Of(timer).armed = false;
  MRL_timer_cancel(&Of(timer).call);
}

bool orvPowerTimerTake(PowerTimer timer) {
  const bool armed = Of(timer).armed;
  Of(timer).armed = false;
  return armed;
}

bool orvPowerTimerArmed(PowerTimer timer) { return Of(timer).armed; }

void orvPowerTimersCancel() {
  for (uint32_t i = 0; i < 4; ++i) orvPowerTimerCancel(static_cast<PowerTimer>(i));
}

}  // namespace gpufw
