// The end of a thread. It cannot free the stack that it runs on, so it hands itself to the
// "Terminator" work loop, which reclaims it and wakes its joiner.
#include "kernel/abort.h"
#include "kernel/core/queue.h"
#include "kernel/core/run_lists.h"
#include "kernel/core/workloop.h"

namespace {

// An ending thread puts its own pointer in a queue, signals an event source and suspends itself;
// the work loop then takes one thread per call, removes it from the thread list, frees it and
// wakes the joiner. The thread list lock decides the race between joining and reclaiming: a joiner
// either registers before the removal or no longer finds the thread. `thread_ended.workloop` tells
// whether the terminator is ready.
bool ReclaimNext(void*);

constinit mrl_workloop terminator;
constinit _mrl_queue ended_threads;
constinit mrl_event_source thread_ended{.action = ReclaimNext};

/// Returns the thread's joiner, if it has one.
_mrl_thread* Reclaim(_mrl_thread* thread) {
  // A terminator of higher priority gets here before the thread has suspended itself.
  MRL_thread_set_attribute(thread, MRL_THRATTR_STATE, MRL_THRSTATE_SUSPENDED);

  const kernel::LockGuard guard(_mrl_thread_list_lock);
  // What is needed later is copied out first, since nothing may be read from the thread after
  // `FreeThread`.
  const uint32_t id = thread->index;
  const mrl_thread_exit_callback on_exit = thread->exit_callback;
  _mrl_thread* const joiner = thread->joiner;
  _mrl_thread_list.Erase(id);
  kernel::FreeThread(thread);
  // Runs with the thread list lock held and the thread already freed, which is why it is given the
  // id and no pointer.
  if (on_exit.routine) on_exit.routine(id, on_exit.argument);
  return joiner;
}

bool ReclaimNext(void*) {
  _mrl_thread* thread;
  if (MRL_queue_try_remove(&ended_threads, &thread) != MRL_ST_OK) return false;
  if (_mrl_thread* const joiner = Reclaim(thread)) {
    // The flag lives in the joiner's own record, as the ended thread's is gone. It is set before
    // the wake-up, so the woken joiner finds its condition true.
    joiner->join_done = true;
    _mrl_thread_wakeup_all(&joiner->join_done);
  }
  return true;
}

}  // namespace

MRL_status MRL_terminator_thread_init(void* stack, size_t stack_size, unsigned priority) {
  static constinit mrl_once queue_created;
  _mrl_once_run(&queue_created,
                [] { (void)MRL_queue_init(&ended_threads, 1, sizeof(_mrl_thread*)); });
  // The queue is created once, so its storage, not a status, shows here whether that succeeded.
  if (!ended_threads.storage) return MRL_ST_NO_MEMORY;
  if (thread_ended.workloop) return MRL_ST_ALREADY_ATTACHED;

  const MRL_status status =
      MRL_workloop_create(&terminator, "Terminator", stack, stack_size, priority);
  return status == MRL_ST_OK ? MRL_workloop_add_event_source(&terminator, &thread_ended) : status;
}

MRL_status __mrl_thread_terminate_self() {
  if (!kernel::ThreadsRunning() || !thread_ended.workloop) return MRL_ST_NOT_INITIALIZED;
  _mrl_thread* const self = __mrl_current_thread;
  // Queued before the signal, or the work loop could run and find nothing. The queue holds one
  // pointer, so threads that end together may wait here for room.
  if (const MRL_status status = MRL_queue_add(&ended_threads, &self); status != MRL_ST_OK)
    return status;
  _mrl_event_source_signal(&thread_ended);
  MRL_thread_set_attribute(self, MRL_THRATTR_STATE, MRL_THRSTATE_SUSPENDED);
  return MRL_ST_BAD_REQUEST;
}

void kernel::arch::ThreadReturned() {
  __mrl_thread_terminate_self();
  // Reached when the thread could not be handed over, for instance because no terminator was set
  // up. An entry function has no caller to return to, so the system stops.
  MRL_abort("ThEx:%u", MRL_thread_get_id_from_thread_pointer(nullptr));
}

MRL_status MRL_thread_join(_mrl_thread* thread) {
  if (!thread || thread == __mrl_current_thread) return MRL_ST_BAD_ARGUMENT;
  if (!kernel::ThreadsRunning()) return MRL_ST_NOT_INITIALIZED;
  _mrl_thread& self = *__mrl_current_thread;
  {
    const kernel::LockGuard guard(_mrl_thread_list_lock);
    // The pointer is only compared until it is found in the list. One that is not listed counts as
    // already ended, so joining again succeeds at once.
    if (!_mrl_thread_list.Find(thread)) return MRL_ST_OK;
    if (thread->joiner) return MRL_ST_ALREADY_ATTACHED;
    thread->joiner = &self;
    // Cleared under the lock, before the terminator can see this joiner. Clearing it later could
    // wipe out a wake-up that had already come, and the joiner would park for good.
    self.join_done = false;
  }
  kernel::ParkUntil(&self.join_done, [&self] { return self.join_done; });
  return MRL_ST_OK;
}
