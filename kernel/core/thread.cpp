// Creating threads, their attributes, and the waits that need no object: sleep and park.
#include "kernel/core/thread.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "hal/cpu.h"
#include "hal/memory.h"
#include "kernel/core/heap.h"
#include "kernel/core/run_lists.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/timer_call.h"
#include "kernel/dev/timebase.h"

// Folding the cast makes this a constant initialiser, which the language alone would not allow.
#define MRL_CONSTANT(expression) (__builtin_constant_p(expression) ? (expression) : (expression))
constinit _mrl_thread* __mrl_current_thread =
    MRL_CONSTANT(reinterpret_cast<_mrl_thread*>(kernel::kBootThreadMarker));
#undef MRL_CONSTANT

constinit kernel::SlotTable<_mrl_thread> _mrl_thread_list;
constinit mrl_lock _mrl_thread_list_lock;

namespace {

namespace scheduler = kernel::scheduler;
using kernel::InterruptsMasked;

constexpr std::string_view kStackPattern = "MRLSTACK";
constexpr size_t kStackAlignment = 16;

bool IsImagePriority(uintptr_t priority) {
  return priority >= kernel::kLowestThreadPriority && priority <= kernel::kHighestThreadPriority;
}

void FillWithPattern(std::span<std::byte> stack) {
  for (size_t offset = 0; offset < stack.size(); offset += kStackPattern.size()) {
    std::memcpy(&stack[offset], kStackPattern.data(), kStackPattern.size());
  }
}

/// Room for the frames of the fill itself, below that of its caller.
constexpr uintptr_t kFillFrames = 512;

/// The part of a stack in use that lies below the caller's frame, or all of a stack that the
/// caller does not run on.
std::span<std::byte> BelowCurrentFrames(std::span<std::byte> stack) {
  const auto frame = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
  const auto begin = reinterpret_cast<uintptr_t>(stack.data());
  if (frame < begin || frame - begin >= stack.size()) return stack;
  const uintptr_t free = base::AlignDown(frame - begin, kStackAlignment);
  return stack.first(free > kFillFrames ? free - kFillFrames : 0);
}

/// The initial stack is in use: the pattern goes only below the frames of the boot code.
bool AdoptBootContext(_mrl_thread& thread) {
  if (kernel::ThreadsRunning()) return false;
  thread.stack = kernel::arch::InitialStack();
  FillWithPattern(BelowCurrentFrames(thread.stack));
  thread.context = kernel::arch::AdoptBootContext(thread.name);
  return thread.context != nullptr;
}

bool BuildContext(_mrl_thread& thread, mrl_thread_entry entry, void* argument, void* stack_base,
                  size_t stack_size) {
  if (!base::IsAligned(reinterpret_cast<uintptr_t>(stack_base) | stack_size, kStackAlignment))
    return false;
  thread.owns_stack = !stack_base;
  if (thread.owns_stack) stack_base = aligned_alloc(kStackAlignment, stack_size);
  if (!stack_base) return false;

  thread.stack = {static_cast<std::byte*>(stack_base), stack_size};
  FillWithPattern(thread.stack);
  thread.context = kernel::arch::CreateContext(thread.name, thread.stack, entry, argument);
  return thread.context != nullptr;
}

bool EnterInThreadList(_mrl_thread& thread) {
  const kernel::LockGuard guard(_mrl_thread_list_lock);
  const auto slot = _mrl_thread_list.Insert(&thread);
  if (slot) thread.index = static_cast<uint32_t>(*slot);
  return slot.has_value();
}

void Start(_mrl_thread& thread, bool is_boot_context) {
  const InterruptsMasked mask;
  if (is_boot_context) __mrl_current_thread = &thread;
  const bool preempts = scheduler::MakeRunnable(thread);
  if (is_boot_context) scheduler::ModeChanged(thread);
  if (preempts || is_boot_context) scheduler::Reschedule(mask);
}

MRL_status SetState(_mrl_thread& thread, uintptr_t state) {
  const InterruptsMasked mask;
  const bool runnable = thread.state == MRL_THRSTATE_RUNNABLE;
  switch (state) {
    case MRL_THRSTATE_RUNNABLE:
      if (thread.state != MRL_THRSTATE_SUSPENDED && thread.state != MRL_THRSTATE_PARKED) break;
      if (scheduler::MakeRunnable(thread)) scheduler::Reschedule(mask);
      break;
    case MRL_THRSTATE_SUSPENDED:
      if (!runnable) break;
      scheduler::MakeWaiting(thread, MRL_THRSTATE_SUSPENDED, nullptr);
      if (&thread == __mrl_current_thread) scheduler::Reschedule(mask);
      break;
    case MRL_THRSTATE_PARKED:
      // Without a wait object the wake-up has come already.
      if (!runnable || !thread.wait_object) break;
      scheduler::MakeWaiting(thread, MRL_THRSTATE_PARKED, thread.wait_object);
      scheduler::Reschedule(mask);
      break;
    default:
      return MRL_ST_BAD_ARGUMENT;
  }
  return MRL_ST_OK;
}

MRL_status SetMode(_mrl_thread& thread, uintptr_t mode) {
  if (mode != MRL_THRMODE_ROUND_ROBIN && mode != MRL_THRMODE_FIFO) return MRL_ST_BAD_ARGUMENT;
  const InterruptsMasked mask;
  thread.mode = static_cast<mrl_thread_mode>(mode);
  scheduler::ModeChanged(thread);
  return MRL_ST_OK;
}

MRL_status SetUsesFloatingPoint(_mrl_thread& thread, uintptr_t uses) {
  if (&thread != __mrl_current_thread) return MRL_ST_NOT_SUPPORTED;
  if (uses > 1) return MRL_ST_BAD_ARGUMENT;
  thread.uses_floating_point = uses;
  return MRL_ST_OK;
}

uintptr_t AsWord(const auto* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

void WakeSleeper(void* sleep) { _mrl_thread_wakeup_all(sleep); }

}  // namespace

size_t kernel::StackBytesUsed(std::span<const std::byte> stack) {
  size_t untouched = 0;
  while (untouched < stack.size() &&
         static_cast<char>(stack[untouched]) == kStackPattern[untouched % kStackPattern.size()]) {
    ++untouched;
  }
  return stack.size() - untouched;
}

void kernel::FreeThread(_mrl_thread* thread) {
  if (thread->context) arch::DestroyContext(thread->context);
  if (thread->owns_stack) free(thread->stack.data());
  thread->key_values.FreeGroups();
  delete thread;
}

uint32_t _mrl_thread_trace_id() {
  return kernel::ThreadsRunning() ? __mrl_current_thread->trace_id : 0;
}

_mrl_thread* MRL_thread_create(const char* name, mrl_thread_entry entry, void* argument,
                               void* stack_base, size_t stack_size, unsigned priority) {
  if (!IsImagePriority(priority)) return nullptr;
  auto* const thread = new (std::nothrow) _mrl_thread{.name = name};
  if (!thread) return nullptr;
  thread->base_priority = thread->effective_priority = static_cast<uint8_t>(priority);
  thread->trace_id = base::Low32(hal::AddressOf(thread).value());

  const bool is_boot_context = stack_size == 0;
  const bool built = is_boot_context
                         ? AdoptBootContext(*thread)
                         : BuildContext(*thread, entry, argument, stack_base, stack_size);
  if (!built || !EnterInThreadList(*thread)) {
    kernel::FreeThread(thread);
    return nullptr;
  }
  static constinit mrl_once dump_registered;
  _mrl_once(&dump_registered, kernel::RegisterThreadDump);
  Start(*thread, is_boot_context);
  return thread;
}

MRL_status MRL_thread_preallocate_thread_lists(size_t count) {
  const kernel::LockGuard guard(_mrl_thread_list_lock);
  return _mrl_thread_list.Reserve(count) ? MRL_ST_OK : MRL_ST_NO_MEMORY;
}

MRL_status MRL_thread_set_attribute(_mrl_thread* thread, mrl_thread_attribute id, uintptr_t value) {
  thread = kernel::ThreadOrCurrent(thread);
  if (!thread) return MRL_ST_NOT_INITIALIZED;
  switch (id) {
    case MRL_THRATTR_PRIORITY:
      if (!IsImagePriority(value)) return MRL_ST_BAD_ARGUMENT;
      _mrl_thread_set_priority(thread, static_cast<unsigned>(value));
      return MRL_ST_OK;
    case MRL_THRATTR_STATE:
      return SetState(*thread, value);
    case MRL_THRATTR_WAIT_OBJECT:
      thread->wait_object = reinterpret_cast<const void*>(value);
      return MRL_ST_OK;
    case MRL_THRATTR_MODE:
      return SetMode(*thread, value);
    case MRL_THRATTR_EXIT_CALLBACK:
      if (!value) return MRL_ST_BAD_ARGUMENT;
      thread->exit_callback = *reinterpret_cast<const mrl_thread_exit_callback*>(value);
      return MRL_ST_OK;
    case MRL_THRATTR_USES_FP:
      return SetUsesFloatingPoint(*thread, value);
    default:
      return MRL_ST_BAD_ARGUMENT;
  }
}

MRL_status MRL_thread_get_attribute(_mrl_thread* thread, mrl_thread_attribute id,
                                    uintptr_t* value) {
  thread = kernel::ThreadOrCurrent(thread);
  if (!thread) return MRL_ST_NOT_INITIALIZED;
  const auto answer = [value](uintptr_t word) {
    *value = word;
    return MRL_ST_OK;
  };
  switch (id) {
    case MRL_THRATTR_HANDLE:
      return answer(AsWord(thread));
    case MRL_THRATTR_STACK_SIZE:
      return answer(thread->stack.size());
    case MRL_THRATTR_STACK_USED:
      return answer(_mrl_thread_stack_used(thread));
    case MRL_THRATTR_PRIORITY:
      return answer(thread->base_priority);
    case MRL_THRATTR_CURRENT_PRIORITY:
      return answer(thread->effective_priority);
    case MRL_THRATTR_STATE:
      return answer(thread->state);
    case MRL_THRATTR_WAIT_OBJECT:
      return answer(AsWord(thread->wait_object));
    case MRL_THRATTR_NAME:
      return answer(AsWord(thread->name));
    case MRL_THRATTR_MODE:
      return answer(thread->mode);
    case MRL_THRATTR_EXIT_CALLBACK:
      std::memcpy(value, &thread->exit_callback, sizeof thread->exit_callback);
      return MRL_ST_OK;
    case MRL_THRATTR_USES_FP:
      return answer(thread->uses_floating_point);
    case MRL_THRATTR_IS_BLOCKED:
      return answer(thread->state == MRL_THRSTATE_BLOCKED);
    default:
      return MRL_ST_BAD_ARGUMENT;
  }
}

uint32_t MRL_thread_get_id_from_thread_pointer(const _mrl_thread* thread) {
  thread = kernel::ThreadOrCurrent(thread);
  return thread ? thread->index : kernel::kNoThreadId;
}

size_t _mrl_thread_stack_used(const _mrl_thread* thread) {
  thread = kernel::ThreadOrCurrent(thread);
  return thread ? kernel::StackBytesUsed(thread->stack) : 0;
}

void _mrl_thread_set_priority(_mrl_thread* thread, unsigned priority) {
  thread = kernel::ThreadOrCurrent(thread);
  const InterruptsMasked mask;
  if (!thread || thread->base_priority == priority) return;
  thread->base_priority = static_cast<uint8_t>(priority);
  scheduler::UpdatePriority(*thread);
  scheduler::Reschedule(mask);
}

void MRL_thread_set_wait_object(const void* object) {
  MRL_thread_set_attribute(nullptr, MRL_THRATTR_WAIT_OBJECT, AsWord(object));
  // The caller's look at its condition must not be moved ahead of this.
  std::atomic_signal_fence(std::memory_order_seq_cst);
}

void MRL_thread_park() {
  if (kernel::ThreadsRunning()) {
    SetState(*__mrl_current_thread, MRL_THRSTATE_PARKED);
  } else {
    hal::relax();  // The boot context has nobody to give way to: it polls.
  }
}

MRL_status _mrl_thread_wakeup_all(const void* object) {
  const InterruptsMasked mask;
  bool matched = scheduler::ForgetWaitObject(object);
  bool preempt = false;
  for (_mrl_thread& thread : scheduler::waiting_list) {
    if (thread.wait_object != object) continue;
    matched = true;
    preempt |= scheduler::MakeRunnable(thread);
  }
  if (preempt) scheduler::Preempt(mask);
  return matched ? MRL_ST_OK : MRL_ST_NOTHING_WOKEN;
}

void MRL_thread_sleep(base::Micros duration) {
  if (static_cast<int64_t>(duration.count()) > 0)
    MRL_thread_sleep_ticks(armv8_timebase.ToTicks(duration));
}

void MRL_thread_sleep_ticks(base::Ticks duration) {
  if (static_cast<int64_t>(duration.count()) <= 0) return;
  if (!kernel::ThreadsRunning()) {
    const base::Ticks end = armv8_timebase.Now() + duration;
    while (armv8_timebase.Now() < end) hal::relax();
    return;
  }
  _mrl_timer_call sleep{.callback = WakeSleeper, .argument = &sleep};
  MRL_thread_set_wait_object(&sleep);
  MRL_timer_call_after_ticks(&sleep, duration);
  MRL_thread_park();
  MRL_timer_cancel(&sleep);  // Another thread may have ended the sleep early.
}

void MRL_thread_boost_until_idle(_mrl_thread* thread) {
  thread = kernel::ThreadOrCurrent(thread);
  if (!thread) return;
  const unsigned usual_priority = thread->base_priority;
  _mrl_thread_set_priority(thread, kernel::kHighestThreadPriority);
  // The caller cannot wait for itself to fall idle.
  while (thread != __mrl_current_thread && thread->state == MRL_THRSTATE_RUNNABLE &&
         !thread->wait_object) {
    MRL_thread_yield();
    hal::relax();
  }
  if (IsImagePriority(usual_priority)) _mrl_thread_set_priority(thread, usual_priority);
}
