// The client list is read by the timer interrupt, so it changes only while the pulse is stopped.
#include "kernel/core/pulse.h"

#include "kernel/abort.h"

namespace {

const mrl_pulse_client* FirstSilentClient(const mrl_pulse& pulse) {
  for (const mrl_pulse_client& client : pulse.clients) {
    if (!client.pulsed) return &client;
  }
  return nullptr;
}

}  // namespace

void MRL_pulse_init(mrl_pulse* pulse, base::Micros period, mrl_pulse::Excuse excuse) {
  pulse->call = {.callback = _mrl_pulse_fire, .argument = pulse};
  pulse->period = period;
  pulse->excuse = excuse;
}

MRL_status MRL_pulse_add_client(mrl_pulse* pulse, mrl_pulse_client* client, mrl_workloop* loop) {
  if (client->source.workloop) return MRL_ST_ALREADY_ATTACHED;
  client->source = {.action = _mrl_pulse_ack, .argument = client};
  MRL_workloop_add_event_source(loop, &client->source);

  const kernel::LockGuard guard(pulse->lock);
  const bool was_stopped = _mrl_pulse_stop_once(pulse);
  pulse->clients.PushBack(*client);
  if (!was_stopped) _mrl_pulse_restart(pulse);
  return MRL_ST_OK;
}

bool _mrl_pulse_stop_once(mrl_pulse* pulse) {
  if (pulse->stopped) return true;
  MRL_timer_cancel(&pulse->call);
  pulse->stopped = true;
  return false;
}

void _mrl_pulse_restart(mrl_pulse* pulse) {
  pulse->stopped = false;
  for (mrl_pulse_client& client : pulse->clients) {
    client.pulsed = false;
    _mrl_event_source_signal(&client.source);
  }
  MRL_timer_call_after(&pulse->call, pulse->period);
}

void _mrl_pulse_fire(void* argument) {
  auto* const pulse = static_cast<mrl_pulse*>(argument);
  if (const mrl_pulse_client* const silent = FirstSilentClient(*pulse)) {
    mrl_workloop* const loop = silent->source.workloop;
    const bool excused = pulse->excuse && pulse->excuse(pulse, loop);
    if (!excused) MRL_abort("No pulse on %p", static_cast<void*>(loop));
  }
  _mrl_pulse_restart(pulse);
}

bool _mrl_pulse_ack(void* client) {
  static_cast<mrl_pulse_client*>(client)->pulsed = true;
  return false;
}
