/*
 * Carries kernel time across sleep with the help of an optional source clock, and arms an optional
 * wake timer for the next deadline. `Init()` comes first, since it records the offset from the
 * source or copies the source's time. `Wake()` relies on the time and deadline that `Sleep()`
 * saved.
 */
#include "kernel/dev/timesync.h"

#include <algorithm>

#include "kernel/core/timer_call.h"
#include "kernel/dev/decrementer.h"
#include "kernel/dev/timebase.h"

constinit kernel::TimeSync MRL_dev_timesync_0;

namespace kernel {

using Mode = mrl_timesync_config::Mode;

MRL_status TimeSync::OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init();
    case MRL_DEV_IDLE:
      Sleep();
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      return Wake(argument.number<PowerState>());
    default:
      return IgnoreCommon(operation);
  }
}

MRL_status TimeSync::Init() {
  if (config_.source != nullptr) {
    MRL_TRY(config_.source->Control(MRL_DEV_INIT));
    if (config_.mode == Mode::kKeepOffset) {
      RecordOffset();
    } else {
      MRL_timebase_set_time(&armv8_timebase, MRL_timebase_get_time(config_.source));
    }
  }
  return config_.wake_timer != nullptr ? config_.wake_timer->Control(MRL_DEV_INIT) : MRL_ST_OK;
}

void TimeSync::Sleep() {
  // Clears the deadline of an earlier sleep, which `Wake()` would otherwise arm again when no
  // timer is pending now.
  next_deadline_.reset();
  if (base::Micros deadline; _mrl_timer_next_deadline(&deadline) == MRL_ST_OK) {
    next_deadline_ = deadline;
    if (config_.wake_timer != nullptr) _mrl_timer_arm_at(config_.wake_timer, deadline);
  }
  if (config_.source != nullptr) time_at_sleep_ = MRL_timebase_get_time();
}

MRL_status TimeSync::Wake(PowerState state) {
  if (config_.source != nullptr) {
    // Keeps kernel time from running backwards: asleep at 5,000 us with 4,990 computed now, it
    // resumes at 5,000.
    MRL_timebase_set_time(&armv8_timebase, std::max(TimeAfterSleep(state), time_at_sleep_));
  }
  if (next_deadline_) _mrl_timer_arm_at(&armv8_decrementer, *next_deadline_);
  return config_.wake_timer != nullptr ? config_.wake_timer->Control(MRL_DEV_WAKE, state)
                                       : MRL_ST_OK;
}

base::Micros TimeSync::TimeAfterSleep(PowerState state) {
  if (config_.mode != Mode::kKeepOffset) return MRL_timebase_get_time(config_.source);
  if (state == PowerState::kIdle) {
    return MRL_timebase_get_time(config_.source) + offset_from_source_;
  }
  // After a deeper state the old offset is dropped: kernel time restarts from the bare counter,
  // and the offset is measured again.
  armv8_timebase.Control(MRL_DEV_REINIT);
  RecordOffset();
  return MRL_timebase_get_time();
}

void TimeSync::RecordOffset() {
  // With the source ahead of kernel time this wraps, and adding the source's time later wraps it
  // back.
  offset_from_source_ = MRL_timebase_get_time() - MRL_timebase_get_time(config_.source);
}

}  // namespace kernel
