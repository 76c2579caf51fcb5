// Work loops: a thread that runs the actions of its signalled event sources, one at a time.
//
// Actions run with the loop's gate closed, so a thread that closes the gate excludes them. Sources
// may be signalled from any context; a signal that arrives during a scan is not lost.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/intrusive_list.h"
#include "base/time.h"
#include "kernel/core/lock.h"
#include "kernel/core/semaphore.h"
#include "kernel/core/thread.h"
#include "kernel/status.h"

struct mrl_workloop;

/// Returns true to be run again in the same wake-up.
using mrl_event_action = bool (*)(void* argument);

struct mrl_event_source_accounting {
  base::Ticks total_run_time{};
  uint32_t run_count = 0;
  base::Ticks started_at{};
  base::Ticks ended_at{};
};

/// The user fills the first four fields: `mrl_event_source source{.action = f, .argument = this};`
struct mrl_event_source {
  static constexpr uint8_t kDefaultPriority = 15;

  mrl_event_action action = nullptr;
  void* argument = nullptr;
  uint8_t priority = kDefaultPriority;  ///< Higher runs first. Fixed while attached.
  bool enabled = true;                  ///< A disabled source is neither marked pending nor run.
  bool pending = false;
  mrl_workloop* workloop = nullptr;
  mrl_event_source_accounting* accounting = nullptr;
  base::ListLink<mrl_event_source> link{};
};

struct mrl_workloop {
  _mrl_thread* thread = nullptr;
  mrl_recursive_lock gate;
  mrl_semaphore semaphore;
  bool ordered = false;  ///< A source has a priority of its own: rescan after every action.
  bool running = false;
  bool in_actions = false;
  mrl_event_source* current_source = nullptr;
  uint32_t detach_count = 0;  ///< Tells a scan that an action has changed the list.
  base::IntrusiveList<mrl_event_source, &mrl_event_source::link> sources;
};

/// Starts the loop's thread. With a stack size of 0 there is none: the loop runs on whichever
/// thread calls `_mrl_workloop_run`.
[[nodiscard]] MRL_status MRL_workloop_create(mrl_workloop* loop, const char* name, void* stack_base,
                                             size_t stack_size, unsigned priority);

/// Waits for signals and runs actions: for good, or for one wake-up. An action may call it again.
void _mrl_workloop_run(mrl_workloop* loop, bool once = false);
/// The loop whose own thread the caller is, or null.
mrl_workloop* MRL_workloop_current();

MRL_status MRL_workloop_add_event_source(mrl_workloop* loop, mrl_event_source* source);
/// MRL_ST_NOT_FOUND unless the source is attached to `loop`. A source may detach itself in its
/// action, and be freed there.
MRL_status MRL_workloop_remove_event_source(mrl_workloop* loop, mrl_event_source* source);

/// MRL_ST_NOT_READY when the source is disabled.
MRL_status _mrl_event_source_signal(mrl_event_source* source);
/// Enabling a source that was left pending wakes its loop.
void MRL_event_source_set_enabled(mrl_event_source* source, bool enabled);
/// Starts accounting the source's run time. Null when memory is short.
mrl_event_source_accounting* _mrl_event_source_extra(mrl_event_source* source);

MRL_status _mrl_workloop_gate_close(mrl_workloop* loop);
void _mrl_workloop_gate_open(mrl_workloop* loop);
/// Gives the gate up entirely and returns the nesting count (0 if the caller did not hold it).
[[nodiscard]] uint32_t _mrl_workloop_gate_release(mrl_workloop* loop);
void _mrl_workloop_gate_restore(mrl_workloop* loop, uint32_t nesting);
MRL_status _mrl_workloop_run_gated(mrl_workloop* loop, MRL_status (*function)(void*),
                                   void* argument);

namespace kernel {

/// Keeps a loop's gate closed for a scope.
class GateGuard {
 public:
  explicit GateGuard(mrl_workloop& loop) : loop_(loop) { _mrl_workloop_gate_close(&loop); }
  ~GateGuard() { _mrl_workloop_gate_open(&loop_); }
  GateGuard(const GateGuard&) = delete;
  GateGuard& operator=(const GateGuard&) = delete;

 private:
  mrl_workloop& loop_;
};

/// Leaves a loop's gate open for a scope, however deeply the caller holds it.
class GateRelease {
 public:
  explicit GateRelease(mrl_workloop& loop)
      : loop_(loop), nesting_(_mrl_workloop_gate_release(&loop)) {}
  ~GateRelease() { _mrl_workloop_gate_restore(&loop_, nesting_); }
  GateRelease(const GateRelease&) = delete;
  GateRelease& operator=(const GateRelease&) = delete;

 private:
  mrl_workloop& loop_;
  uint32_t nesting_;
};

}  // namespace kernel
