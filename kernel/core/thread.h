// Threads: creation, attributes, sleeping and waking, and the end of a thread.
//
// There are 64 priorities (0 lowest) and no idle thread. The head of the highest non-empty runnable
// list runs; equal priority never preempts. Wherever a call takes a thread, null means the caller.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/time.h"
#include "kernel/status.h"

/// The kernel's record of a thread; opaque outside the kernel (see thread_record.h).
struct _mrl_thread;

/// The running thread. Until the boot context has become a thread it holds a marker that is not a
/// record: see `kernel::ThreadsRunning`.
extern _mrl_thread* __mrl_current_thread;

/// While it is held, no thread is created or reclaimed.
extern struct mrl_lock _mrl_thread_list_lock;

enum mrl_thread_state : uint8_t {
  MRL_THRSTATE_RUNNABLE = 0,
  MRL_THRSTATE_SUSPENDED = 1,
  MRL_THRSTATE_PARKED = 2,   ///< On the waiting list until its wait object is woken.
  MRL_THRSTATE_BLOCKED = 3,  ///< Waits for a semaphore.
  MRL_THRSTATE_LOCK_WAIT = 4,
};

enum mrl_thread_mode : uint8_t {
  MRL_THRMODE_ROUND_ROBIN = 1,  ///< The default: time-sliced where the image installs a quantum.
  MRL_THRMODE_FIFO = 2,
};

/// Attributes travel as one machine word. (r) can be read, (w) can be set.
enum mrl_thread_attribute : uint32_t {
  MRL_THRATTR_HANDLE = 0,            ///< (r) the thread's record
  MRL_THRATTR_STACK_BASE = 1,        ///< neither
  MRL_THRATTR_STACK_SIZE = 2,        ///< (r) bytes
  MRL_THRATTR_STACK_USED = 3,        ///< (r) bytes ever used
  MRL_THRATTR_PRIORITY = 4,          ///< (rw) base priority, 1 to 62
  MRL_THRATTR_CURRENT_PRIORITY = 5,  ///< (r) with inheritance
  MRL_THRATTR_STATE = 6,             ///< (rw) runnable, suspended or parked can be set
  MRL_THRATTR_WAIT_OBJECT = 7,       ///< (rw)
  MRL_THRATTR_NAME = 8,              ///< (r)
  MRL_THRATTR_MODE = 9,              ///< (rw)
  MRL_THRATTR_EXIT_CALLBACK =
      10,                       ///< (rw) set: address of a mrl_thread_exit_callback; get: two words
  MRL_THRATTR_USES_FP = 11,     ///< (rw) 0 or 1; a thread can set only its own
  MRL_THRATTR_IS_BLOCKED = 12,  ///< (r) 1 while it waits for a semaphore
};

using mrl_thread_entry = void (*)(void* argument);

/// Called on the terminator's thread, with the thread list locked, once a thread is reclaimed.
struct mrl_thread_exit_callback {
  void (*routine)(uint32_t thread_id, void* argument) = nullptr;
  void* argument = nullptr;
};

namespace kernel {

inline constexpr unsigned kPriorityLevels = 64;
/// The range open to images; 0 and 63 belong to the power thread.
inline constexpr unsigned kLowestThreadPriority = 1, kHighestThreadPriority = 62;
inline constexpr uint32_t kNoThreadId = 0xFFFF'FFFF;
/// Stands for the boot context in `__mrl_current_thread` and as the owner of a lock.
inline constexpr uintptr_t kBootThreadMarker = 4;

/// False until the boot context has been adopted as the first thread.
inline bool ThreadsRunning() {
  return reinterpret_cast<uintptr_t>(__mrl_current_thread) != kBootThreadMarker;
}

}  // namespace kernel

/// How trace records name the running thread: the low half of its record's address in the image's
/// own view; 0 before the first thread.
uint32_t _mrl_thread_trace_id();

/// Creates a runnable thread, or returns null. `name` is not copied. Stack base and size are
/// multiples of 16; a null base takes the stack from the heap. A size of 0, once, turns the boot
/// context into the first thread and starts the scheduler: `entry` is then not called.
_mrl_thread* MRL_thread_create(const char* name, mrl_thread_entry entry, void* argument,
                               void* stack_base, size_t stack_size, unsigned priority);

MRL_status MRL_thread_set_attribute(_mrl_thread* thread, mrl_thread_attribute id, uintptr_t value);
MRL_status MRL_thread_get_attribute(_mrl_thread* thread, mrl_thread_attribute id, uintptr_t* value);

/// The thread's slot in the thread list, or `kNoThreadId` for the boot context.
uint32_t MRL_thread_get_id_from_thread_pointer(const _mrl_thread* thread);

/// Sets the base priority without the range check, so 0 and 63 are possible.
void _mrl_thread_set_priority(_mrl_thread* thread, unsigned priority);
size_t _mrl_thread_stack_used(const _mrl_thread* thread);

/// A time of zero returns at once, as does a negative one (a difference that wrapped).
void MRL_thread_sleep(base::Micros duration);
void MRL_thread_sleep_ticks(base::Ticks duration);

/// Moves the caller behind the other runnable threads of its priority.
void MRL_thread_yield();

// Waiting for a condition without losing a wake-up:
//
//   for (;;) {
//     MRL_thread_set_wait_object(&word);
//     if (word != 0) break;
//     MRL_thread_park();  // Returns at once if a wake-up came since the object was set.
//   }
//   MRL_thread_set_wait_object(nullptr);
//
// `kernel::ParkUntil` is that loop. The other side changes the word, then wakes its address.

void MRL_thread_set_wait_object(const void* object);
void MRL_thread_park();
/// Wakes every thread that names `object`; MRL_ST_NOTHING_WOKEN if none does. Any context.
MRL_status _mrl_thread_wakeup_all(const void* object);

/// Lifts `thread` to priority 62 and lets it run until it waits again, then restores its priority.
void MRL_thread_boost_until_idle(_mrl_thread* thread);

/// Waits until `thread` has ended and been reclaimed. One joiner at a time.
MRL_status MRL_thread_join(_mrl_thread* thread);
MRL_status MRL_thread_preallocate_thread_lists(size_t count);

/// Starts the work loop that reclaims ended threads. Without it a returning entry is fatal.
MRL_status MRL_terminator_thread_init(void* stack, size_t stack_size, unsigned priority);
/// Ends the calling thread; returns only when that is not possible.
MRL_status __mrl_thread_terminate_self();

namespace kernel {

/// Parks the caller on `object` until `done()` holds. `done` must not block.
template <typename Predicate>
void ParkUntil(const void* object, Predicate done) {
  for (;;) {
    MRL_thread_set_wait_object(object);
    if (done()) break;
    MRL_thread_park();
  }
  MRL_thread_set_wait_object(nullptr);
}

}  // namespace kernel
