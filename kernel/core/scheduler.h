// The scheduler's controls: reschedule requests, the pause flag and time slicing.
//
// Threads are switched in one place only: the supervisor call, entered by a thread that asks for it
// or on the way out of an interrupt that did.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/time.h"
#include "kernel/core/thread.h"

/// Lets the best runnable thread run: at once from a thread, at the end of an interrupt otherwise.
/// A thread must not have interrupts masked unless the scheduler is paused.
void _mrl_thread_reschedule();

/// The pause flag. While it is set a reschedule request is only noted.
extern bool _mrl_preemption_disabled;

/// Pauses the scheduler. The result is the token for `_mrl_scheduler_resume`, so pauses nest.
[[nodiscard]] bool MRL_scheduler_pause();
void _mrl_scheduler_resume(bool was_paused);

/// One row of an image's table of threads that exist from the start.
struct mrl_static_thread {
  const char* name;
  mrl_thread_entry entry;
  void* argument;
  void* stack;
  size_t stack_size;
  uint8_t priority;
};

static_assert(sizeof(mrl_static_thread) == 48);

/// The image's thread section: the threads that exist from the start. Every image here leaves it
/// empty and creates its threads at run time.
inline constexpr std::span<const mrl_static_thread> _mrl_threads{};

inline constexpr uint32_t MRL_SCHEDULER_SKIP_STATIC_THREADS = 1;

/// Creates the image's static threads and turns on time slicing among round-robin threads of equal
/// priority. A quantum of zero leaves slicing off.
void _mrl_scheduler_init_quantum(uint32_t flags, base::Micros quantum,
                                 std::span<const mrl_static_thread> threads = _mrl_threads);
void _mrl_scheduler_init_quantum_ticks(uint32_t flags, base::Ticks quantum,
                                       std::span<const mrl_static_thread> threads = _mrl_threads);

namespace kernel {

/// Keeps the calling thread on the processor for a scope. It must not block meanwhile.
class SchedulerPause {
 public:
  SchedulerPause() : was_paused_(MRL_scheduler_pause()) {}
  ~SchedulerPause() { _mrl_scheduler_resume(was_paused_); }
  SchedulerPause(const SchedulerPause&) = delete;
  SchedulerPause& operator=(const SchedulerPause&) = delete;

 private:
  bool was_paused_;
};

/// Runnable threads, the running one included.
size_t RunnableThreadCount();

}  // namespace kernel
