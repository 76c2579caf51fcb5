// The seven pools that hand out kernel objects. No component names a kernel object statically: it
// takes one from a pool and gives it back. A handle is the kernel's own (a number or an address)
// and 0 means "none". But for CSignalPool, each port defines these classes and their `State`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/core/CObject.h"

namespace vrn {
/// A printf-like outputter.
using PrintFunction = int (*)(const char* format, ...);
}  // namespace vrn

/// A free list of kernel objects of one kind. Any task may acquire and return.
class CRTOSObjectPool : public CObject {
 public:
  ~CRTOSObjectPool() override;

  /// Takes an object without waiting; 0 when none is free.
  [[nodiscard]] intptr_t ObjectAcquire();
  int ObjectReturn(intptr_t object);
  [[nodiscard]] intptr_t Acquire() { return ObjectAcquire(); }
  int Return(intptr_t object) { return ObjectReturn(object); }

  size_t Total() const { return total_; }
  size_t Available() const;
  int Info() const override;

 protected:
  CRTOSObjectPool(const char* name, CObject* parent, intptr_t free_list = 0);

  /// Fills the free list. RTXC: (first identifier, count); real-time kernel: (count, object size).
  void Start(intptr_t first, size_t count);
  void Stop();

  intptr_t free_list_;  ///< A kernel queue of handles.
  void* storage_ = nullptr;
  size_t total_ = 0;
  size_t watermark_ = 0;
};

class CQueuePool final : public CRTOSObjectPool {
 public:
  CQueuePool(const char* name, CObject* parent, size_t count);
  ~CQueuePool() override;
  static inline CQueuePool* instance = nullptr;
};

class CMailboxPool final : public CRTOSObjectPool {
 public:
  CMailboxPool(const char* name, CObject* parent, size_t count);
  ~CMailboxPool() override;
  static inline CMailboxPool* instance = nullptr;
};

/// Mutexes.
class CResourcePool final : public CRTOSObjectPool {
 public:
  CResourcePool(const char* name, CObject* parent, size_t count);
  ~CResourcePool() override;
  /// Real-time kernel: takes each free mutex out of the pool, makes it a new, unowned lock and
  /// puts it back. The constructor does the same.
  void PoolInit();
  static inline CResourcePool* instance = nullptr;
};

class CSemaphorePool final : public CRTOSObjectPool {
 public:
  CSemaphorePool(const char* name, CObject* parent, size_t count);
  ~CSemaphorePool() override;
  /// Real-time kernel: takes each free semaphore out of the pool, initialises it and puts it
  /// back. The constructor does the same.
  void PoolInit();

  /// The semaphore's state in words; `waiting_task` receives the task that waits on it, or 0.
  const char* SemaStatus(intptr_t semaphore, intptr_t* waiting_task = nullptr) const;
  /// Lists the semaphores that are signalled or waited on.
  void Status(vrn::PrintFunction print, const char* title, bool delimited) const;
  int Info() const override;

  static inline CSemaphorePool* instance = nullptr;
};

/// A budget, not a list: one unit for each semaphore that an interrupt handler may signal.
class CSignalPool final : public CObject {
 public:
  CSignalPool(const char* name, CObject* parent, size_t count);
  ~CSignalPool() override;

  /// Both may be called from an interrupt handler.
  bool Acquire();
  void Return();

  size_t Total() const { return total_; }
  size_t Available() const { return free_; }
  int Info() const override;

  static inline CSignalPool* instance = nullptr;

 private:
  const size_t total_;
  size_t free_;
  size_t exchanged_ = 0;
  size_t watermark_ = 0;
};

/// A kernel timer: RTXC's clock block. The other port hands out its timer calls under this name.
struct _clkblk;

class CTimerPool final : public CObject {
 public:
  CTimerPool(const char* name, CObject* parent, size_t capacity);
  ~CTimerPool() override;

  /// Null when none is free.
  [[nodiscard]] _clkblk* Acquire();
  /// A timer that is not from this pool changes nothing.
  void Return(_clkblk* timer);
  int Info() const override;

  static inline CTimerPool* instance = nullptr;

 private:
  struct State;
  State* state_;
};

/// Names every task and owns its stack. In all calls task 0 is the caller.
class CTaskPool final : public CObject {
 public:
  using Entry = void (*)();

  /// The start-up context's name, which no task may take.
  static constexpr char kIdleTaskName[] = "IDLETASK";

  CTaskPool(const char* name, CObject* parent, int capacity);
  ~CTaskPool() override;

  /// Starts a task and answers its handle, or 0. The port scales `priority` and `stack_size`. The
  /// task finds `argument` with InqTaskArg().
  intptr_t Spawn(const char* name, int priority, size_t stack_size, Entry entry, void* argument,
                 bool floating_point = true);
  /// The same on the caller's `stack`, when that is not null.
  intptr_t SpawnPrivate(const char* name, int priority, void* stack, size_t stack_size, Entry entry,
                        void* argument, bool floating_point);

  /// 0, or -1 for an unknown task. On the caller itself it may or may not return, depending on the
  /// kernel, so a portable task ends with `Terminate(0); return;`.
  int Terminate(intptr_t task);
  bool IsAlive(intptr_t task) const;
  void* InqTaskArg(intptr_t task = 0) const;
  static intptr_t GetCurrentTaskID();

  // Only on the real-time kernel.
  /// False once the calling task has been told to end: it should then return from its entry.
  bool runUntil() const;
  /// Waits until the task has ended. One waiter at a time.
  static void WaitTillDie(intptr_t task);

  /// The kernel's priority of `task` (0: the caller), as Spawn takes it.
  static int PriorityGet(intptr_t task);

  /// The task's name; null when it is not from this pool.
  const char* LabelGet(intptr_t task) const;
  /// The same, but task 0 is the start-up context, kIdleTaskName.
  const char* AbsoluteLabelGet(intptr_t task) const {
    return task == 0 ? kIdleTaskName : LabelGet(task);
  }

  void RTOSStats(bool, vrn::PrintFunction, const char*, bool) const {}
  void List(vrn::PrintFunction print, const char* title, bool delimited) const;
  int Info() const override;

  static inline CTaskPool* instance = nullptr;

 private:
  struct State;
  State* state_;
};
