// The kernel's record of a thread, and the list of all threads. Private to kernel/core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/intrusive_list.h"
#include "kernel/arch/context.h"
#include "kernel/core/lock.h"
#include "kernel/core/slot_table.h"
#include "kernel/core/thread.h"
#include "kernel/core/thread_key.h"
#include "kernel/core/tracekit.h"

namespace kernel {

/// A thread's values of the thread-specific keys. The first group lies in the record; the others
/// come from the heap when they are first stored into.
class KeyValues {
 public:
  void* Get(mrl_thread_key key) const;
  /// Drops the value when its group cannot be allocated.
  void Set(mrl_thread_key key, void* value);
  void FreeGroups();

 private:
  static constexpr size_t kGroupSize = 4;
  using Group = std::array<void*, kGroupSize>;

  Group first_group_{};
  std::array<Group*, kThreadKeyCount / kGroupSize> groups_{&first_group_};
};

}  // namespace kernel

/// Links, state and priorities change only with interrupts masked.
struct _mrl_thread {
  base::ListLink<_mrl_thread> link;  ///< In a runnable list or the waiting list.
  uint32_t index = 0;
  /// Taken once: the trace writer may run anywhere and often. See `_mrl_thread_trace_id`.
  uint32_t trace_id = 0;
  const void* wait_object = nullptr;
  const char* name = nullptr;
  uint8_t effective_priority = 0;
  uint8_t base_priority = 0;
  mrl_thread_state state = MRL_THRSTATE_RUNNABLE;
  mrl_thread_mode mode = MRL_THRMODE_ROUND_ROBIN;
  bool wait_interrupted = false;  ///< Its wait for a lock was ended without a grant.
  bool uses_floating_point = false;
  bool owns_stack = false;
  std::span<std::byte> stack;
  kernel::arch::Context* context = nullptr;
  kernel::KeyValues key_values;
  mrl_thread_exit_callback exit_callback;
  _mrl_thread* joiner = nullptr;
  bool join_done = false;  ///< The thread that this one joins has been reclaimed.
  mrl_trace_record trace;
};

/// Every thread, at its index.
extern kernel::SlotTable<_mrl_thread> _mrl_thread_list;

namespace kernel {

using ThreadList = base::IntrusiveList<_mrl_thread, &_mrl_thread::link>;

/// The record of `thread`, or of the caller if that is null. Null for the boot context.
inline _mrl_thread* ThreadOrCurrent(const _mrl_thread* thread) {
  const _mrl_thread* const meant = thread ? thread : __mrl_current_thread;
  if (reinterpret_cast<uintptr_t>(meant) == kBootThreadMarker) return nullptr;
  return const_cast<_mrl_thread*>(meant);
}

/// The bytes of `stack` that no longer hold the pattern it was filled with.
size_t StackBytesUsed(std::span<const std::byte> stack);

/// Frees the record of a thread that is on no list, and all that hangs on it.
void FreeThread(_mrl_thread* thread);

/// Has the crash log dump every thread.
void RegisterThreadDump();

}  // namespace kernel
