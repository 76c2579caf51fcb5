#include "kernel/dev/decrementer.h"

#include <algorithm>

#include "hal/cpu.h"
#include "kernel/dev/wrapper_icu.h"
#include "kernel/interrupts.h"

constinit mrl_decrementer armv8_decrementer{kernel::wire::kDecrementerInterrupt};

namespace {

namespace sysreg = hal::sysreg;

constexpr base::Ticks kLongestArming{INT32_MAX};

}  // namespace

void mrl_decrementer::SetExpiryCallback(mrl_callback<> callback) {
  const kernel::InterruptsMasked masked;
  on_expiry_ = callback;
}

void mrl_decrementer::Arm(base::Ticks delay) {
  const kernel::InterruptsMasked masked;
  const base::Ticks first = std::clamp(delay, base::Ticks(1), kLongestArming);
  beyond_this_arming_ = delay > first ? delay - first : base::Ticks();
  // A deadline left in the past would interrupt as soon as the timer is enabled.
  hal::Write<sysreg::kCntpTval>(kLongestArming.count());
  hal::Write<sysreg::kCntpCtl>(hal::timer_control::kEnable.mask());
  hal::Write<sysreg::kCntpTval>(first.count());
}

void mrl_decrementer::Stop() { hal::Write<sysreg::kCntpCtl>(0); }

MRL_status mrl_decrementer::Remaining(base::Ticks& remaining) const {
  const kernel::InterruptsMasked masked;
  if (!hal::timer_control::kEnable.in(hal::Read<sysreg::kCntpCtl>())) return MRL_ST_NOT_READY;
  // The timer counts on below zero.
  const auto count = static_cast<int32_t>(hal::Read<sysreg::kCntpTval>());
  remaining = base::Ticks(std::max(count, 0)) + beyond_this_arming_;
  return MRL_ST_OK;
}

void mrl_decrementer::OnInterrupt() {
  Stop();
  if (beyond_this_arming_ != base::Ticks()) {
    Arm(beyond_this_arming_);
  } else {
    on_expiry_();
  }
}

MRL_status mrl_decrementer::Init() {
  rate_ = kernel::TickRate(hal::Read<sysreg::kCntfrq>());
  Stop();
  return MRL_dev_wrapper_icu.AttachAndEnable(
      interrupt_, mrl_interrupt_handler::To<&mrl_decrementer::OnInterrupt>(this));
}

MRL_status mrl_decrementer::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                      mrl_argument) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Init();
    case MRL_DEV_SET_FREQUENCY:
      rate_ = kernel::TickRate(argument.number());
      return MRL_ST_OK;
    case MRL_DECREMENTER_SET_IN_USE:
      if (!argument.flag()) Stop();
      return MRL_ST_OK;
    default:
      return IgnoreCommon(operation);
  }
}

mrl_method_table mrl_decrementer::methods() const {
  using kernel::kMethod;
  using Self = mrl_decrementer;
  static MRL_METHOD_TABLE kTable[9] = {
      [0] = kMethod<&Self::Control>,  [3] = kMethod<&Self::SetExpiryCallback>,
      [4] = kMethod<&Self::Arm>,      [6] = kMethod<&Self::Remaining>,
      [7] = kMethod<&Self::ToMicros>, [8] = kMethod<&Self::ToTicks>,
  };
  return kTable;
}

void _mrl_timer_arm_us(mrl_decrementer* decrementer, base::Micros delay) {
  decrementer->Arm(kernel::IsNegative(delay) ? base::Ticks() : decrementer->ToTicks(delay));
}

void _mrl_timer_arm_at(mrl_decrementer* decrementer, base::Micros deadline) {
  _mrl_timer_arm_us(decrementer, deadline - MRL_timebase_get_time());
}
