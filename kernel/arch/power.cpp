#include "kernel/arch/power.h"

#include <atomic>

#include "kernel/arch/power_callbacks.h"
#include "kernel/arch/processor_sleep.h"
#include "kernel/core/lock.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/thread.h"
#include "kernel/core/timer_call.h"
#include "kernel/dev/timebase.h"
#include "kernel/endpoints/management.h"
#include "kernel/image_config.h"
#include "kernel/interrupts.h"

namespace kernel {
namespace {

constexpr unsigned kIdlePriority = 0, kTransitionPriority = kPriorityLevels - 1;

/// The power record. Interrupt handlers write the requests and the hold count; all else is the
/// power thread's, under the lock.
class PowerManager {
 public:
  MRL_status Start();

  MRL_status AddLocalCallback(PowerCallback function, void* argument) {
    LockGuard guard(lock_);
    return local_callbacks_.Add(function, argument);
  }
  MRL_status AddHostHandler(PowerCallback function, void* argument) {
    LockGuard guard(lock_);
    return host_handlers_.Add(function, argument);
  }
  void SetHostCallback(PowerCallback function, void* argument) {
    InterruptsMasked masked;
    host_callback_ = function;
    host_callback_argument_ = argument;
  }

  void UpdateHolds(bool take);
  void Request(PowerState state);
  void ReportHostState(PowerState state);

  PowerState current() const { return current_; }
  PowerState host_requested() const { return host_requested_; }

 private:
  [[noreturn]] void Run();
  void FollowHost();
  void IdleOrPark();
  /// False when a hold cancelled the way into idle.
  bool _mrl_power_set_state(PowerState from, PowerState to, bool acknowledge);
  bool Announce(PowerState from, PowerState to, PowerState effective);
  void Sleep(PowerState from, PowerState to, PowerState effective, bool acknowledge);
  bool MayIdle(PowerState from) const;
  void DropBack();

  void Wake() { _mrl_thread_wakeup_all(this); }
  bool HostChangePending() const { return host_requested_ != host_current_; }

  std::atomic<uint32_t> holds_ = 1;
  mrl_lock lock_;
  PowerState current_ = PowerState::kOff;
  std::atomic<PowerState> requested_ = PowerState::kOff;
  PowerState transition_ = PowerState::kOff;
  arch::PowerCallbacks local_callbacks_;
  PowerState host_current_ = PowerState::kOff;
  std::atomic<PowerState> host_requested_ = PowerState::kOff;
  arch::PowerCallbacks host_handlers_;
  PowerCallback host_callback_ = nullptr;
  void* host_callback_argument_ = nullptr;
  _mrl_thread* thread_ = nullptr;
};

constinit PowerManager _mrl_power;

MRL_status PowerManager::Start() {
  if (thread_ != nullptr) return MRL_ST_ALREADY_SET;
  requested_ = PowerState::kRunning;

  SchedulerPause pause;
  const auto run = [](void* self) { static_cast<PowerManager*>(self)->Run(); };
  thread_ = MRL_thread_create("power", run, this, nullptr, kImageConfig.stacks.power_thread,
                              kHighestThreadPriority);
  if (thread_ == nullptr) return MRL_ST_NO_MEMORY;
  _mrl_thread_set_priority(thread_, kTransitionPriority);
  return MRL_thread_set_attribute(thread_, MRL_THRATTR_MODE, MRL_THRMODE_FIFO);
}

void PowerManager::UpdateHolds(bool take) {
  uint32_t holds = holds_;
  while ((take || holds != 0) &&
         !holds_.compare_exchange_weak(holds, take ? holds + 1 : holds - 1)) {
  }
  Wake();
}

void PowerManager::Request(PowerState state) {
  if (requested_.exchange(state) != state) Wake();
}

void PowerManager::ReportHostState(PowerState state) {
  host_requested_ = state;
  if (thread_ != nullptr) _mrl_thread_set_priority(thread_, kTransitionPriority);
  Wake();
}

void PowerManager::Run() {
  for (;;) {
    // Set before the tests, so that a request made after them keeps the park from happening.
    MRL_thread_set_wait_object(this);
    if (HostChangePending()) {
      FollowHost();
    } else if (const PowerState requested = requested_; requested != current_) {
      _mrl_power_set_state(current_, requested, /*acknowledge=*/true);
    } else if (holds_ == 0) {
      IdleOrPark();
    } else {
      MRL_thread_park();
    }
  }
}

void PowerManager::FollowHost() {
  const PowerState from = host_current_;
  const PowerState to = host_requested_;
  _mrl_thread_set_priority(nullptr, kTransitionPriority);
  {
    LockGuard guard(lock_);
    if (host_callback_ != nullptr) host_callback_(host_callback_argument_, from, to);
    host_handlers_.NotifyInOrder(from, to);
    if (host_callback_ != nullptr) host_callback_(host_callback_argument_, to, to);
  }
  host_current_ = to;
  MRL_platform_ack_remote_power_state(to);
  DropBack();
}

void PowerManager::IdleOrPark() {
  const base::Micros latency = kImageConfig.power.idle_latency;
  base::Micros deadline;
  if (_mrl_timer_next_deadline(&deadline) != MRL_ST_OK ||
      deadline > MRL_timebase_get_time() + latency) {
    if (!_mrl_power_set_state(current_, PowerState::kIdle, /*acknowledge=*/false))
      MRL_thread_park();
    return;
  }

  // A timer is due too soon. Look again once it has passed.
  _mrl_timer_call recheck{.callback = [](void* self) { static_cast<PowerManager*>(self)->Wake(); },
                          .argument = this};
  MRL_timer_call_after(&recheck, latency);
  MRL_thread_park();
  MRL_timer_cancel(&recheck);
}

bool PowerManager::_mrl_power_set_state(PowerState from, PowerState to, bool acknowledge) {
  if (from == to) return true;
  const bool idles_as_sleep =
      to == PowerState::kIdle && kImageConfig.power.idle_mode == IdleMode::kSleep;
  const PowerState effective = idles_as_sleep ? PowerState::kRetainedSleep : to;

  _mrl_thread_set_priority(nullptr, kTransitionPriority);
  MRL_lock_lock(&lock_);
  transition_ = to;
  const bool entered = Announce(from, to, effective);
  if (entered) current_ = to;
  if (entered && to <= PowerState::kIdle) Sleep(from, to, effective, acknowledge);
  transition_ = current_;
  MRL_lock_unlock(&lock_);

  if (entered && acknowledge) MRL_platform_ack_local_power_state(current_);
  DropBack();
  return entered;
}

bool PowerManager::Announce(PowerState from, PowerState to, PowerState effective) {
  if (to > from) {
    local_callbacks_.NotifyInOrder(from, effective);
    return true;
  }
  for (size_t index = local_callbacks_.size(); index-- > 0;) {
    local_callbacks_.Notify(index, from, effective);
    if (to == PowerState::kIdle && holds_ != 0) {
      local_callbacks_.NotifyInOrder(effective, from, index);
      return false;
    }
  }
  return true;
}

void PowerManager::Sleep(PowerState from, PowerState to, PowerState effective, bool acknowledge) {
  {
    AllInterruptsMasked masked;
    if (to != PowerState::kIdle) {
      arch::PowerDown(effective, acknowledge);
    } else if (MayIdle(from)) {
      arch::Idle(effective);
    }
    if (requested_ == to) requested_ = from;
  }
  transition_ = from;
  local_callbacks_.NotifyInOrder(effective, from);
  current_ = from;
}

bool PowerManager::MayIdle(PowerState from) const {
  const bool new_request = requested_ != from && requested_ != PowerState::kIdle;
  return RunnableThreadCount() <= 1 && holds_ == 0 && !new_request && !HostChangePending();
}

void PowerManager::DropBack() {
  SchedulerPause pause;
  // Masked, or a report between the test and the drop would lose the priority that it gave.
  InterruptsMasked masked;
  if (!HostChangePending()) _mrl_thread_set_priority(nullptr, kIdlePriority);
}

}  // namespace
}  // namespace kernel

using kernel::_mrl_power;
using kernel::PowerCallback;
using kernel::PowerState;

MRL_status MRL_power_start() { return _mrl_power.Start(); }

MRL_status MRL_power_register_callback(PowerCallback function, void* argument) {
  return _mrl_power.AddLocalCallback(function, argument);
}
MRL_status _mrl_power_register_state_handler(PowerCallback function, void* argument) {
  return _mrl_power.AddHostHandler(function, argument);
}
void _mrl_power_set_host_state_callback(PowerCallback function, void* argument) {
  _mrl_power.SetHostCallback(function, argument);
}

void _mrl_power_hold_update(bool take) { _mrl_power.UpdateHolds(take); }
void _mrl_power_request_state(PowerState state) { _mrl_power.Request(state); }
void _mrl_power_report_host_state(PowerState state) { _mrl_power.ReportHostState(state); }

PowerState _mrl_power_current_state() { return _mrl_power.current(); }
PowerState _mrl_power_host_state_requested() { return _mrl_power.host_requested(); }
