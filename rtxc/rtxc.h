// The task kernel of the camera image: its directives.
//
// Scheduling is pre-emptive by priority, and the smaller number is the more urgent. Equals run in
// the order they became ready, without time slices; waiters are served in the same order. Objects
// are numbered from 1, and task 0 is the caller. The start-up context is a task of its own, below
// every other, for which KS_inqtask() answers 0. Times are in clock ticks. A number outside its
// table stops the processor.
#pragma once

#include <cstddef>
#include <cstdint>

using TASK = intptr_t;
using SEMA = intptr_t;
using RESOURCE = intptr_t;
using QUEUE = intptr_t;
using MBOX = intptr_t;
using PRIORITY = int;
using TICKS = int32_t;

/// A timer.
struct _clkblk;

/// What a directive answers.
enum KSRC : int {
  RC_GOOD = 0,
  RC_QUEUE_FULL = 1,
  RC_QUEUE_EMPTY = 2,
  RC_TIMEOUT = 5,
  RC_BUSY = 9,  ///< Another task owns the resource, or (for KS_unlock) nobody does.
  RC_NESTED = 10,
};

/// The head of a mailbox message. The kernel links it in place: it stays the sender's memory.
struct RTXCMSG {
  RTXCMSG* next;
  SEMA reply;
};

/// Starts the kernel over the tables of rtxc/tables.h. The caller becomes the start-up task.
void rtxcinit();

// Tasks.

inline constexpr TASK SELFTASK = 0;
inline constexpr PRIORITY kLowestTaskPriority = 255;

/// 0 when none is free.
[[nodiscard]] TASK KS_alloc_task();
/// Fills the stack with rtxc::kStackFill. A task whose entry returns is terminated.
void KS_deftask(TASK task, PRIORITY priority, void* stack, size_t stack_size, void (*entry)());
void KS_deftask_arg(TASK task, void* argument);
/// Accepted for every task: the compiler uses the vector registers freely, so all keep theirs.
void KS_deffpu(TASK task, bool enable);
/// Starts the task, with interrupts enabled.
void KS_execute(TASK task);
/// Keeps the task from running until it is terminated.
void KS_suspend(TASK task);
/// Ends the task wherever it waits, passes on the resources it owns and frees its number.
void KS_terminate(TASK task);
/// Lets the ready tasks of the caller's priority run first.
void KS_yield();
/// Blocks until the `ticks`-th clock tick from now; with 0 it only yields.
void KS_delay(TASK task, TICKS ticks);
TASK KS_inqtask();
void* KS_inqtask_arg(TASK task);
/// The task's own priority, whatever it inherits at present.
PRIORITY KS_inqpriority(TASK task);
void KS_defpriority(TASK task, PRIORITY priority);

// Resources: mutexes that nest.

inline constexpr int PRIORITY_INHERITANCE = 1;

void KS_defres(RESOURCE resource, int attribute);
KSRC KS_lockw(RESOURCE resource);
[[nodiscard]] KSRC KS_lock(RESOURCE resource);
/// RC_GOOD when released, RC_NESTED while still held, RC_BUSY when the caller is not the owner.
KSRC KS_unlock(RESOURCE resource);

// Semaphores: signalled or not. A wait consumes the signal.

inline constexpr TASK SEMA_SIGNALLED = 0;
inline constexpr TASK SEMA_PENDING = -1;

void KS_signal(SEMA semaphore);
/// Takes effect once, when the interrupt ends.
void KS_ISRsignal(SEMA semaphore);
KSRC KS_wait(SEMA semaphore);
[[nodiscard]] KSRC KS_waitt(SEMA semaphore, TICKS ticks);
/// Consumes and answers the first signalled semaphore of a list that ends with 0.
SEMA KS_waitm(const SEMA* list);
/// Withdraws the signal.
void KS_pend(SEMA semaphore);
void KS_pendm(const SEMA* list);
/// SEMA_SIGNALLED, SEMA_PENDING, or the task that waits.
TASK KS_inqsema(SEMA semaphore);

// Queues of fixed-size elements, first in, first out.

/// A semaphore attached to a condition is signalled, after each change of the queue, exactly when
/// the condition holds.
enum QCOND : int { QNOT_EMPTY = 0, QNOT_FULL = 1, QFULL = 2, QEMPTY = 3 };

/// Detaches all semaphores. `storage` already holds `count` elements.
void KS_defqueue(QUEUE queue, size_t element_size, size_t depth, void* storage, size_t count);
/// Semaphore 0 detaches.
void KS_defqsema(QUEUE queue, SEMA semaphore, int condition);
[[nodiscard]] KSRC KS_enqueue(QUEUE queue, const void* element);
void KS_enqueuew(QUEUE queue, const void* element);
[[nodiscard]] KSRC KS_enqueuet(QUEUE queue, const void* element, TICKS ticks);
[[nodiscard]] KSRC KS_dequeue(QUEUE queue, void* element);
void KS_dequeuew(QUEUE queue, void* element);
[[nodiscard]] KSRC KS_dequeuet(QUEUE queue, void* element, TICKS ticks);
size_t KS_inqqueue(QUEUE queue);

// Mailboxes: messages by reference, unbounded, first in, first out.

/// The semaphore is signalled exactly while messages remain; 0 detaches.
void KS_defmboxsema(MBOX mailbox, SEMA semaphore);
/// `reply`, when not 0, is reset now and signalled by KS_ack().
void KS_send(MBOX mailbox, RTXCMSG* message, SEMA reply);
void KS_sendw(MBOX mailbox, RTXCMSG* message, SEMA reply);
/// After a time-out the message is still queued.
[[nodiscard]] KSRC KS_sendt(MBOX mailbox, RTXCMSG* message, SEMA reply, TICKS ticks);
RTXCMSG* KS_receivew(MBOX mailbox);
void KS_ack(RTXCMSG* message);
/// Forgets the messages that nobody has received.
void KS_purgembox(MBOX mailbox);

// Timers.

/// Null when none is free.
[[nodiscard]] _clkblk* KS_alloc_timer();
void KS_free_timer(_clkblk* timer);
/// Signals `semaphore` after `ticks` (at least one), then every `period` ticks unless that is 0.
void KS_start_timer(_clkblk* timer, TICKS ticks, TICKS period, SEMA semaphore);
/// The same with the semaphore of the last start.
void KS_restart_timer(_clkblk* timer, TICKS ticks, TICKS period);
void KS_stop_timer(_clkblk* timer);

// Interrupts.

/// Not 0 inside an interrupt handler or a directive.
extern uint8_t _isrcnt;

/// Advances the clock by one tick.
void KS_ISRtick();
/// Ends an interrupt: signals `semaphore` unless it is 0, takes the frame of the interrupted task
/// and answers the frame to resume. No task switch happens earlier in an interrupt.
void* KS_ISRexit(void* frame, SEMA semaphore);
