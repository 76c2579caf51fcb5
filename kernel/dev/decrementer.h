// The down-counter that all timer calls hang on: the processor's physical timer. It counts 31 bits,
// so a longer delay is served by several armings.
#pragma once

#include "base/time.h"
#include "kernel/dev/interrupt.h"
#include "kernel/dev/timebase.h"

/// Control operation (in use): false stops the timer, true does nothing.
inline constexpr mrl_dev_operation MRL_DECREMENTER_SET_IN_USE = 62;

class mrl_decrementer final : public mrl_device {
 public:
  constexpr explicit mrl_decrementer(mrl_interrupt_id interrupt) : interrupt_(interrupt) {}

  /// `callback` runs in the timer interrupt.
  void SetExpiryCallback(mrl_callback<> callback);
  /// Expires after `delay`, and one tick at the least. Replaces an earlier arming.
  void Arm(base::Ticks delay);
  void Stop();
  /// MRL_ST_NOT_READY while the timer is not running.
  MRL_status Remaining(base::Ticks& remaining) const;
  /// Both round up.
  base::Micros ToMicros(base::Ticks ticks) const { return rate_.CeilMicros(ticks); }
  base::Ticks ToTicks(base::Micros time) const { return rate_.CeilTicks(time); }

 private:
  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) override;
  mrl_method_table methods() const override;
  MRL_status Init();
  void OnInterrupt();

  mrl_interrupt_id interrupt_;
  kernel::TickRate rate_;
  mrl_callback<> on_expiry_;
  base::Ticks beyond_this_arming_{};
};

extern constinit mrl_decrementer armv8_decrementer;

/// Arms for a delay; a negative one counts as 0.
void _mrl_timer_arm_us(mrl_decrementer* decrementer, base::Micros delay);
/// Arms for a kernel time.
void _mrl_timer_arm_at(mrl_decrementer* decrementer, base::Micros deadline);
