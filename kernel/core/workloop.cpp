// A source is marked pending before its loop's semaphore is signalled, and a scan consumes the
// semaphore before it walks the list: that order is why no signal is lost.
#include "kernel/core/workloop.h"

#include <new>
#include <utility>

#include "kernel/core/heap.h"
#include "kernel/core/thread_key.h"
#include "kernel/dev/timebase.h"

namespace {

/// Under this key every loop's thread keeps its loop. Not a valid key until it is created.
constinit mrl_thread_key default_key = kernel::kThreadKeyCount;
constinit mrl_once default_key_once;

void _mrl_default_key_create() { (void)_mrl_thread_key_create(&default_key); }

/// The body of every loop's thread, the endpoint loop "mrl_ep_work" among them.
void _mrl_ep_work_thread(void* loop) {
  _mrl_once(&default_key_once, _mrl_default_key_create);
  _mrl_thread_setspecific(default_key, loop);
  _mrl_workloop_run(static_cast<mrl_workloop*>(loop));
}

/// Compares addresses only, because a detached source may have been freed.
bool IsAttached(const mrl_workloop& loop, const mrl_event_source* source) {
  for (const mrl_event_source& attached : loop.sources) {
    if (&attached == source) return true;
  }
  return false;
}

void AccountRun(mrl_event_source_accounting& accounting) {
  accounting.ended_at = armv8_timebase.Now();
  accounting.total_run_time += accounting.ended_at - accounting.started_at;
  ++accounting.run_count;
}

enum class Outcome { kDone, kWantsMore, kDetached };

Outcome RunAction(mrl_workloop& loop, mrl_event_source& source) {
  loop.in_actions = true;  // A nested run clears it.
  loop.current_source = &source;
  source.pending = false;
  const bool accounted = source.accounting != nullptr;
  if (accounted) source.accounting->started_at = armv8_timebase.Now();

  const uint32_t detach_count = loop.detach_count;
  const bool wants_more = source.action(source.argument);
  loop.current_source = nullptr;
  if (loop.detach_count != detach_count && !IsAttached(loop, &source)) return Outcome::kDetached;

  if (accounted) AccountRun(*source.accounting);
  if (!wants_more) return Outcome::kDone;
  source.pending = true;
  return Outcome::kWantsMore;
}

/// Walks the sources once. True when another scan is needed.
bool Scan(mrl_workloop& loop) {
  MRL_semaphore_try(&loop.semaphore);
  bool again = false;
  // An action may attach and detach sources, so each link is read after the action before it.
  for (mrl_event_source* source = loop.sources.front(); source;
       source = loop.sources.Next(*source)) {
    if (!source->enabled || !source->pending) continue;
    const Outcome outcome = RunAction(loop, *source);
    if (outcome == Outcome::kDetached || loop.ordered) return true;
    again |= outcome == Outcome::kWantsMore;
  }
  return again;
}

void WakeIfDue(mrl_event_source& source) {
  mrl_workloop* const loop = source.workloop;
  if (loop && source.enabled && source.pending) MRL_semaphore_signal(&loop->semaphore);
}

}  // namespace

MRL_status MRL_workloop_create(mrl_workloop* loop, const char* name, void* stack_base,
                               size_t stack_size, unsigned priority) {
  new (loop) mrl_workloop{.running = true};
  if (const MRL_status status = MRL_semaphore_init(&loop->semaphore); status != MRL_ST_OK)
    return status;
  if (stack_size == 0) return MRL_ST_OK;

  loop->thread =
      MRL_thread_create(name, _mrl_ep_work_thread, loop, stack_base, stack_size, priority);
  if (loop->thread) return MRL_ST_OK;
  MRL_semaphore_uninit(&loop->semaphore);
  return MRL_ST_NOT_INITIALIZED;
}

void _mrl_workloop_run(mrl_workloop* loop, bool once) {
  do {
    if (!loop->in_actions) {
      const kernel::GateRelease open_while_waiting(*loop);
      MRL_semaphore_wait(&loop->semaphore);
    }
    const kernel::GateGuard gate(*loop);
    while (Scan(*loop)) {
    }
    loop->in_actions = false;
  } while (loop->running && !once);
}

mrl_workloop* MRL_workloop_current() {
  return static_cast<mrl_workloop*>(_mrl_thread_getspecific(default_key));
}

MRL_status MRL_workloop_add_event_source(mrl_workloop* loop, mrl_event_source* source) {
  const kernel::GateGuard gate(*loop);
  if (source->workloop) return MRL_ST_ALREADY_ATTACHED;

  source->workloop = loop;
  loop->ordered |= source->priority != mrl_event_source::kDefaultPriority;
  loop->sources.InsertSorted(*source,
                             [](const mrl_event_source& added, const mrl_event_source& listed) {
                               return added.priority > listed.priority;
                             });
  WakeIfDue(*source);
  return MRL_ST_OK;
}

MRL_status MRL_workloop_remove_event_source(mrl_workloop* loop, mrl_event_source* source) {
  const kernel::GateGuard gate(*loop);
  if (source->workloop != loop) return MRL_ST_NOT_FOUND;

  source->workloop = nullptr;
  loop->sources.Remove(*source);
  ++loop->detach_count;
  return MRL_ST_OK;
}

MRL_status _mrl_event_source_signal(mrl_event_source* source) {
  if (!source->enabled) return MRL_ST_NOT_READY;
  source->pending = true;
  WakeIfDue(*source);
  return MRL_ST_OK;
}

void MRL_event_source_set_enabled(mrl_event_source* source, bool enabled) {
  source->enabled = enabled;
  WakeIfDue(*source);
}

mrl_event_source_accounting* _mrl_event_source_extra(mrl_event_source* source) {
  if (!source->accounting) source->accounting = new (std::nothrow) mrl_event_source_accounting;
  return source->accounting;
}

MRL_status _mrl_workloop_gate_close(mrl_workloop* loop) {
  const MRL_status status = MRL_lock_lock(&loop->gate.lock);
  if (!MRL_ST_IS_ERROR(status)) ++loop->gate.count;
  return status;
}

void _mrl_workloop_gate_open(mrl_workloop* loop) { _mrl_recursive_unlock(&loop->gate); }

uint32_t _mrl_workloop_gate_release(mrl_workloop* loop) {
  if (MRL_lock_owner(&loop->gate.lock) != __mrl_current_thread) return 0;
  const uint32_t nesting = std::exchange(loop->gate.count, 0);
  MRL_lock_unlock(&loop->gate.lock);
  return nesting;
}

void _mrl_workloop_gate_restore(mrl_workloop* loop, uint32_t nesting) {
  if (nesting == 0) return;
  MRL_lock_lock(&loop->gate.lock);
  loop->gate.count = nesting;
}

MRL_status _mrl_workloop_run_gated(mrl_workloop* loop, MRL_status (*function)(void*),
                                   void* argument) {
  const kernel::GateGuard gate(*loop);
  return function(argument);
}
