// Timer calls: every time-out, sleep and periodic job of the image, on one list sorted by deadline.
//
// Callbacks run in the timer interrupt and may arm or cancel any call, their own included. The
// kernel never copies a call: the record must live until it has expired or been cancelled. Arming
// an armed call moves it. All of these may be called from any context.
#pragma once

#include "base/intrusive_list.h"
#include "base/time.h"
#include "kernel/status.h"

/// The user fills the first two fields: `_mrl_timer_call call{.callback = f, .argument = this};`
struct _mrl_timer_call {
  void (*callback)(void* argument) = nullptr;
  void* argument = nullptr;
  base::Ticks deadline{};  ///< On the kernel's timebase.
  base::Ticks period{};    ///< Zero for a one-shot call.
  base::ListLink<_mrl_timer_call> link{};
};

void MRL_timer_call_after(_mrl_timer_call* call, base::Micros delay);
/// Expires at now + k x period, however late the callbacks run.
void MRL_timer_call_every(_mrl_timer_call* call, base::Micros period);

void MRL_timer_call_after_ticks(_mrl_timer_call* call, base::Ticks delay);
void MRL_timer_call_every_ticks(_mrl_timer_call* call, base::Ticks period);
/// Arms for an absolute deadline, and every `period` after it unless that is zero.
void MRL_timer_call_at_ticks(_mrl_timer_call* call, base::Ticks deadline, base::Ticks period = {});

/// Does nothing to a call that is not armed.
void MRL_timer_cancel(_mrl_timer_call* call);
bool MRL_timer_is_armed(const _mrl_timer_call* call);

/// Lists a call by the deadline it holds. Interrupts must be masked.
void _mrl_timer_insert(_mrl_timer_call* call, bool arm_hardware);
/// The earliest deadline as an absolute time; MRL_ST_EMPTY when nothing is armed.
[[nodiscard]] MRL_status _mrl_timer_next_deadline(base::Micros* deadline);
