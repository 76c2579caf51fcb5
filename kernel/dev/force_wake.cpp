#include "kernel/dev/force_wake.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "base/arithmetic.h"
#include "kernel/abort.h"
#include "kernel/arch/power.h"
#include "kernel/core/mc.h"
#include "kernel/dev/support.h"
#include "kernel/endpoints/ioreport.h"

namespace {

using kernel::PowerState;

constexpr base::Micros kNever{0};
/// Status reads cross a slow bus: keep them apart.
constexpr base::Micros kStatusReadPause{10};

constexpr uint32_t kReportAttributes = 2;
constexpr uint64_t kReportUnit = 0x0100007900000000;
constexpr const char* kStateNames[] = {"OFF", "ON"};

MRL_status ReadyOrNot(bool ready) { return ready ? MRL_ST_OK : MRL_ST_NOT_READY; }

}  // namespace

MRL_status mrl_wake_gate::Init(mrl_wake_gate* shares_lock_with) {
  MRL_TRY(MapRegisters());
  MRL_TRY(status_.MapRegisters());
  lock_ = shares_lock_with != nullptr ? shares_lock_with->lock_ : &own_lock_;
  kernel::BindTimer<&mrl_wake_gate::OnSettled>(settle_timer_, this);
  kernel::BindTimer<&mrl_wake_gate::OnWatchdog>(watchdog_timer_, this);
  ready_ = false;
  watchdog_enabled_ = config_.longest_assertion != kNever || config_.highest_duty_percent != 0;
  time_on_ = time_off_ = {};
  last_change_ = MRL_timebase_get_time();
  if (config_.report_channel == 0) return MRL_ST_OK;

  // The report buffer comes with the host's power-up, and anew after each cold state.
  const auto callback =
      mrl_callback<PowerState, PowerState>::To<&mrl_wake_gate::OnPowerChange>(this);
  MRL_TRY(MRL_power_register_callback(callback.function, this));
  OnPowerChange(PowerState::kUnknown, _mrl_power_current_state());
  return MRL_ST_OK;
}

void mrl_wake_gate::Assert(Lock lock) {
  std::optional<kernel::LockGuard> guard;
  if (lock == Lock::kTake) guard.emplace(*lock_);
  if (nesting_++ == 0) SwitchOn();
}

void mrl_wake_gate::Deassert(Lock lock) {
  std::optional<kernel::LockGuard> guard;
  if (lock == Lock::kTake) guard.emplace(*lock_);
  if (nesting_ == 0) MRL_abort("Unbalanced force_wakeup_deassert");
  if (--nesting_ == 0) SwitchOff();
}

void mrl_wake_gate::SwitchOn() {
  CloseInterval(time_off_);
  ++assertions_;
  if (watchdog_enabled_ && config_.longest_assertion != kNever) {
    MRL_timer_call_after(&watchdog_timer_, config_.longest_assertion);
  }
  registers().set32(config_.request_offset, config_.request_mask);
  if (config_.ready_while_host_runs && _mrl_power_host_state_requested() == PowerState::kRunning) {
    ready_ = true;
  } else if (config_.settle_delay != kNever) {
    MRL_timer_call_after(&settle_timer_, config_.settle_delay);
  }
}

void mrl_wake_gate::SwitchOff() {
  CloseInterval(time_on_);
  MRL_timer_cancel(&settle_timer_);
  ready_ = false;
  if (std::exchange(transients_held_, false)) _mrl_mc_transients_release();
  registers().clear32(config_.request_offset, config_.request_mask);
  MRL_timer_cancel(&watchdog_timer_);
  if (watchdog_enabled_ && config_.highest_duty_percent != 0) CheckDutyCycle();
}

void mrl_wake_gate::CloseInterval(base::Micros& total) {
  const base::Micros now = MRL_timebase_get_time();
  total += now - std::exchange(last_change_, now);
}

void mrl_wake_gate::CheckDutyCycle() const {
  const uint64_t percent =
      base::DivideOrZero(time_on_.count() * 100, (time_on_ + time_off_).count());
  if (percent > config_.highest_duty_percent) {
    MRL_abort("%s wdog (duty cycle > %u%%)", config_.name, config_.highest_duty_percent);
  }
}

void mrl_wake_gate::OnWatchdog() {
  MRL_abort("%s wdog (on > %llums)", config_.name,
            static_cast<unsigned long long>(config_.longest_assertion / base::Milliseconds(1)));
}

void mrl_wake_gate::SetWatchdog(bool on) {
  watchdog_enabled_ = on;
  if (!on) MRL_timer_cancel(&watchdog_timer_);
}

MRL_status mrl_wake_gate::AssertAndWait(Lock lock) {
  Assert(lock);
  if (!ready_ && config_.settle_delay != kNever) {
    _mrl_dev_spin_delay(config_.settle_delay);
  } else if (!ready_) {
    if (config_.status_mask == 0) return MRL_ST_NOT_READY;
    while (!IsReady()) _mrl_dev_spin_delay(kStatusReadPause);
  }
  ready_ = true;
  HoldTransients();
  return MRL_ST_OK;
}

void mrl_wake_gate::AssertAsync(mrl_wake_request& request) {
  Assert();
  request.gate = this;
  request.poll.callback = PollRequest;
  request.poll.argument = &request;
  PollRequest(&request);
}

void mrl_wake_gate::PollRequest(void* argument) {
  auto& request = *static_cast<mrl_wake_request*>(argument);
  mrl_wake_gate& gate = *request.gate;
  if (!gate.IsReady()) {
    MRL_timer_call_after(&request.poll, std::max(gate.config_.poll_interval, kStatusReadPause));
    return;
  }
  gate.HoldTransients();
  request.on_ready();
}

/// However many requests nest, the gate takes one hold, which the last deassert gives back.
void mrl_wake_gate::HoldTransients() {
  const kernel::InterruptsMasked masked;
  if (config_.holds_transients && !std::exchange(transients_held_, true)) _mrl_mc_transients_hold();
}

bool mrl_wake_gate::IsReady() const {
  uint32_t status;
  return ready_ || (ReadStatus(status) == MRL_ST_OK && status == config_.expected_status);
}

bool mrl_wake_gate::IsRequested() const {
  return (registers().read32(config_.request_offset) & config_.request_mask) != 0;
}

MRL_status mrl_wake_gate::ReadStatus(uint32_t& value) const {
  if (config_.status_mask == 0) return MRL_ST_TRANSFER_ERROR;
  const uint32_t word = status_.registers().read32(config_.status_offset);
  value = (word & config_.status_mask) >> std::countr_zero(config_.status_mask);
  return MRL_ST_OK;
}

void mrl_wake_gate::OnPowerChange(PowerState from, PowerState to) {
  if (to != PowerState::kRunning || !IsCold(from)) return;
  const mrl_ioreport_descriptor channel{.id = config_.report_channel,
                                        .group = config_.name,
                                        .subgroup = "Power",
                                        .attributes = kReportAttributes,
                                        .unit = kReportUnit,
                                        .value_count = std::size(kStateNames)};
  const auto read = [](void* self, uint32_t state, uint64_t* assertions) {
    const auto& gate = *static_cast<mrl_wake_gate*>(self);
    *assertions = gate.assertions_;
    return gate.Residency(state != 0);
  };
  if (MRL_ioreport_add_state_channel(channel, read, this) == MRL_ST_OK) {
    _mrl_ioreport_set_values_from_start(channel.id, kStateNames);
  }
}

uint64_t mrl_wake_gate::Residency(bool on) const {
  const kernel::LockGuard guard(*lock_);
  base::Micros total = on ? time_on_ : time_off_;
  if (on == (nesting_ != 0)) total += MRL_timebase_get_time() - last_change_;
  return total.count();
}

MRL_status mrl_wake_gate::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                    mrl_argument out) {
  const Lock lock = out.flag() ? Lock::kHeld : Lock::kTake;
  switch (operation) {
    case MRL_DEV_INIT:
      return Init(argument.pointer<mrl_wake_gate>());
    case MRL_WAKE_ASSERT:
      Assert(lock);
      return MRL_ST_OK;
    case MRL_WAKE_DEASSERT:
      Deassert(lock);
      return MRL_ST_OK;
    case MRL_WAKE_SET_WATCHDOG:
      SetWatchdog(argument.flag());
      return MRL_ST_OK;
    case MRL_WAKE_CHECK_READY:
      return ReadyOrNot(IsReady());
    case MRL_WAKE_ASSERT_ASYNC:
      AssertAsync(*argument.pointer<mrl_wake_request>());
      return MRL_ST_OK;
    case MRL_WAKE_ASSERT_AND_WAIT:
      return AssertAndWait(lock);
    case MRL_WAKE_CHECK_REQUESTED:
      return ReadyOrNot(IsRequested());
    case MRL_WAKE_READ_STATUS:
      return ReadStatus(*out.pointer<uint32_t>());
    default:
      return IgnoreCommon(operation);
  }
}
