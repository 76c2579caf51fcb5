// The seam between the framework and the kernel under it. Each port (vrn/rtxc, vrn/marlo) defines
// these functions and an image links one of them; code above the seam names neither kernel.
//
// A handle is the kernel's own identifier or pointer, so an image may hand it to its kernel's calls
// directly; 0 means none. Objects come from the port's pools, which answer 0 when they are empty.
// Nothing here may be called from an interrupt handler unless it says so. Framework code masks
// interrupts through this seam, so that each kernel sees its own mask calls: the real-time kernel
// accounts the masked time. vrn/os/tests holds the contract that both ports pass.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"

namespace os {

using Semaphore = intptr_t;
using Mutex = intptr_t;
using Queue = intptr_t;
using Mailbox = intptr_t;
using Task = intptr_t;

/// How long a call may wait: 0 not at all, negative without limit, else that many of the image's
/// time-out units (milliseconds; microseconds in the video encoder).
using Timeout = int;
inline constexpr Timeout kNoWait = 0;
inline constexpr Timeout kForever = -1;

/// `milliseconds` in the image's time-out unit.
Timeout Milliseconds(int milliseconds);

// Semaphores have two states: signals do not add up, and a wait consumes the signal.

/// A semaphore that is not signalled.
[[nodiscard]] Semaphore AcquireSemaphore();
void ReturnSemaphore(Semaphore semaphore);
void Signal(Semaphore semaphore);
/// For interrupt handlers: the woken task runs once the handler has returned.
void SignalFromInterrupt(Semaphore semaphore);
void Wait(Semaphore semaphore);
/// False when the time ran out. Takes any Timeout, kNoWait and kForever too.
[[nodiscard]] bool Wait(Semaphore semaphore, Timeout timeout);
/// Waits on a 0-terminated list; answers and consumes only the first signalled one in list order.
Semaphore WaitAny(const Semaphore* list);
/// Drops a signal that nobody has consumed.
void Reset(Semaphore semaphore);
[[nodiscard]] bool IsSignalled(Semaphore semaphore);
/// The semaphore's state in words, for listings.
const char* StatusText(Semaphore semaphore);

/// Gives one signal back to the budget that CSignalPool counts.
void ReturnSignal();

// Mutexes nest for their owner and lend it the priority of their waiters.

[[nodiscard]] Mutex AcquireMutex();
void ReturnMutex(Mutex mutex);
void Lock(Mutex mutex);
/// Does nothing unless the caller owns the mutex.
void Unlock(Mutex mutex);

// Queues hold exactly `depth` elements, copied in and out, first in first out.

/// An empty queue without watchers, in `element_size` x `depth` bytes of the caller's `storage`.
[[nodiscard]] Queue AcquireQueue(size_t element_size, size_t depth, void* storage);
void ReturnQueue(Queue queue);
/// False when the queue stayed full.
[[nodiscard]] bool Enqueue(Queue queue, const void* element, Timeout timeout);
/// False when the queue stayed empty.
[[nodiscard]] bool Dequeue(Queue queue, void* element, Timeout timeout);
size_t Count(Queue queue);

enum class QueueEvent {
  kNotEmpty,  ///< Signalled by every enqueue, and again by every dequeue that leaves elements.
  kFull,      ///< Signalled by the enqueue that fills the queue.
};
/// Names the event's semaphore (0 for none) and signals it at once if the condition holds. A signal
/// may outlive its condition, so a watcher looks at the queue without waiting.
void Watch(Queue queue, QueueEvent event, Semaphore semaphore);

// Mailboxes pass records by reference, first in first out.

/// The start of every record sent through a mailbox. It belongs to the kernel.
struct MailHeader {
  uintptr_t kernel_words[4];
};

enum class Delivery {
  kDone,
  kTimedOut,  ///< Not acknowledged in time: the record is still queued or with the receiver.
  kRefused,   ///< The mailbox is full: the record was not queued.
};

/// An empty mailbox. `arrival` is signalled by every send, and again by every receive that leaves
/// records, so that a task can wait for its mailbox among other semaphores.
[[nodiscard]] Mailbox AcquireMailbox(Semaphore arrival);
/// Detaches the arrival semaphore, which stays the caller's.
void ReturnMailbox(Mailbox mailbox);
/// Queues the record, which nobody waits for.
[[nodiscard]] Delivery Send(Mailbox mailbox, MailHeader* record);
/// Queues the record and waits on `reply` until it is acknowledged. `timeout` is not kNoWait; with
/// kForever the answer is always kDone.
Delivery SendAndWait(Mailbox mailbox, MailHeader* record, Semaphore reply, Timeout timeout);
/// Waits for the oldest record.
[[nodiscard]] MailHeader* Receive(Mailbox mailbox);
/// Signals the reply semaphore that the record was sent with, if any.
void Acknowledge(MailHeader* record);

// Tasks.

inline constexpr Task kThisTask = 0;

/// Starts a task of the task pool. `priority` and `stack_size` are in the image's own scale.
Task Spawn(const char* name, int priority, size_t stack_size, void (*entry)(), void* argument);
/// The argument that the calling task was spawned with.
void* TaskArgument();
/// Ends a task. For the caller, one kernel never returns and the other ends the task when its entry
/// returns: portable code calls this last, then returns.
void Terminate(Task task);
/// True until the task has ended and left its stack.
[[nodiscard]] bool IsAlive(Task task);
Task CurrentTask();
/// The name of a task that CurrentTask() answered; null when the pool does not know it.
const char* TaskName(Task task);
void Sleep(int milliseconds);

/// True inside an interrupt handler. Callable anywhere, also before the kernel runs.
[[nodiscard]] bool InInterrupt();

// Interrupt masking, allowed anywhere, also in interrupt handlers and before the kernel runs.
// Masked sections nest: only the restore of the outermost one unmasks.

/// Masks IRQs; true when they were unmasked before. Fast interrupts stay as they are.
[[nodiscard]] bool MaskInterrupts();
/// Unmasks IRQs when `were_enabled`, the answer of the matching MaskInterrupts().
void RestoreInterrupts(bool were_enabled);

/// Keeps IRQs masked for its scope.
class [[nodiscard]] InterruptsMasked {
 public:
  InterruptsMasked() : were_enabled_(MaskInterrupts()) {}
  ~InterruptsMasked() { RestoreInterrupts(were_enabled_); }
  InterruptsMasked(const InterruptsMasked&) = delete;
  InterruptsMasked& operator=(const InterruptsMasked&) = delete;

 private:
  const bool were_enabled_;
};

/// Bytes in a data-cache line.
size_t CacheLineSize();

}  // namespace os

// Data-cache maintenance over every line that the range touches; allowed in interrupt handlers.
void WriteBackDataCacheRange(hal::Address address, size_t length);
void InvalidateDataCacheRange(hal::Address address, size_t length);
void WriteBackInvalidateDataCacheRange(hal::Address address, size_t length);
