// The pulse: a liveness check for work loops.
//
// Every period the pulse signals a client on each watched loop. A loop that has not run its client
// by the next expiry stops the system, unless the excuse callback speaks for it.
#pragma once

#include "base/intrusive_list.h"
#include "base/time.h"
#include "kernel/core/lock.h"
#include "kernel/core/timer_call.h"
#include "kernel/core/workloop.h"
#include "kernel/status.h"

struct mrl_pulse_client {
  mrl_event_source source;
  bool pulsed = false;
  base::ListLink<mrl_pulse_client> link{};
};

struct mrl_pulse {
  /// Runs in the timer interrupt; true excuses the silent loop.
  using Excuse = bool (*)(mrl_pulse* pulse, mrl_workloop* silent_loop);

  _mrl_timer_call call;
  base::Micros period{};
  bool stopped = false;
  mrl_lock lock;  ///< Held around stopping, restarting and adding clients.
  Excuse excuse = nullptr;
  base::IntrusiveList<mrl_pulse_client, &mrl_pulse_client::link> clients;
};

/// The pulse starts with its first client.
void MRL_pulse_init(mrl_pulse* pulse, base::Micros period, mrl_pulse::Excuse excuse = nullptr);
/// Watches `loop` through `client`. A pulse that had been stopped stays stopped.
MRL_status MRL_pulse_add_client(mrl_pulse* pulse, mrl_pulse_client* client, mrl_workloop* loop);

/// Stops the pulse until the next restart. Returns true when it was stopped already.
bool _mrl_pulse_stop_once(mrl_pulse* pulse);
/// Begins a period: signals every client and arms the timer.
void _mrl_pulse_restart(mrl_pulse* pulse);
/// The timer's callback, and the clients' action.
void _mrl_pulse_fire(void* pulse);
bool _mrl_pulse_ack(void* client);
