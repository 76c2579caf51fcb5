// The inside of the kernel. Everything here runs in a directive or an interrupt handler, with
// interrupts masked. Blocking only marks the task: the switch comes when the directive ends, and
// the directive's caller then finds the outcome in its Task.
#pragma once

#include "hal/cpu.h"
#include "rtxc/tables.h"

namespace rtxc {

/// Time-outs besides a number of ticks.
inline constexpr TICKS kForever = -1;
inline constexpr TICKS kNoWait = 0;

/// The running task; in an interrupt, the interrupted one.
extern Task* current;

/// Runs `directive` in the kernel. An interrupt handler may use those that do not block.
void Call(Directive directive);

/// Entry `number` of a table with `count` numbered objects.
template <typename Object>
Object& Lookup(Object* table, size_t count, intptr_t number) {
  if (static_cast<size_t>(number) > count) [[unlikely]]
    hal::Stop();
  return table[number];
}

// scheduler.cpp

void StartScheduler();
void SetStatus(Task& task, uint32_t status);
void SetPriority(Task& task, PRIORITY priority);
/// Moves the task behind its equals.
void Rotate(Task& task);
/// Makes `task` wait in `list`, which may be null, until Wake() or the time-out.
void Block(Task& task, Status reason, Task::List* list, TICKS ticks);
/// Ends whatever wait the task is in.
void Wake(Task& task, KSRC result);

// semaphore.cpp

void Signal(SEMA semaphore);
/// Signals or resets a queue's or a mailbox's semaphore; 0 is none.
void Hold(SEMA semaphore, bool signalled);
/// Leaves the outcome in the running task.
void WaitForAny(const SEMA* list, TICKS ticks);
void ForgetSemaphoreWait(Task& task);
void DeliverDeferredSignals();

// resource.cpp

/// Gives the task the priority of its most urgent waiter, and so on along the chain of owners.
void UpdateInheritance(Task& task);
void ReleaseAllResources(Task& task);

// clock.cpp

void Arm(_clkblk& timer, TICKS ticks);
void Disarm(_clkblk& timer);

}  // namespace rtxc
