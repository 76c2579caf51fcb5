// The framework's seam on the camera's task kernel. Handles are the kernel's object numbers and a
// time-out unit is one tick.
#include "vrn/os/os.h"

#include "hal/cache.h"
#include "rtxc/rtxc.h"
#include "vrn/bsp/processor.h"
#include "vrn/os/pools.h"

namespace os {
namespace {

static_assert(sizeof(RTXCMSG) <= sizeof(MailHeader));

RTXCMSG* AsMessage(MailHeader* record) { return reinterpret_cast<RTXCMSG*>(record); }

}  // namespace

/// The tick is one millisecond.
Timeout Milliseconds(int milliseconds) { return milliseconds; }

Semaphore AcquireSemaphore() {
  const Semaphore semaphore = CSemaphorePool::instance->Acquire();
  KS_pend(semaphore);
  return semaphore;
}

void ReturnSemaphore(Semaphore semaphore) {
  KS_pend(semaphore);
  CSemaphorePool::instance->Return(semaphore);
}

void Signal(Semaphore semaphore) { KS_signal(semaphore); }
void SignalFromInterrupt(Semaphore semaphore) { KS_ISRsignal(semaphore); }
void Wait(Semaphore semaphore) { KS_wait(semaphore); }

bool Wait(Semaphore semaphore, Timeout timeout) {
  return (timeout < 0 ? KS_wait(semaphore) : KS_waitt(semaphore, timeout)) == RC_GOOD;
}

Semaphore WaitAny(const Semaphore* list) { return KS_waitm(list); }
void Reset(Semaphore semaphore) { KS_pend(semaphore); }
bool IsSignalled(Semaphore semaphore) { return KS_inqsema(semaphore) == SEMA_SIGNALLED; }

const char* StatusText(Semaphore semaphore) {
  return CSemaphorePool::instance->SemaStatus(semaphore);
}

void ReturnSignal() { CSignalPool::instance->Return(); }

Mutex AcquireMutex() {
  const Mutex mutex = CResourcePool::instance->Acquire();
  KS_defres(mutex, PRIORITY_INHERITANCE);
  return mutex;
}

void ReturnMutex(Mutex mutex) { CResourcePool::instance->Return(mutex); }
void Lock(Mutex mutex) { KS_lockw(mutex); }
void Unlock(Mutex mutex) { KS_unlock(mutex); }

Queue AcquireQueue(size_t element_size, size_t depth, void* storage) {
  const Queue queue = CQueuePool::instance->Acquire();
  if (queue != 0) KS_defqueue(queue, element_size, depth, storage, 0);
  return queue;
}

void ReturnQueue(Queue queue) { CQueuePool::instance->Return(queue); }

bool Enqueue(Queue queue, const void* element, Timeout timeout) {
  if (timeout >= 0) return KS_enqueuet(queue, element, timeout) == RC_GOOD;
  KS_enqueuew(queue, element);
  return true;
}

bool Dequeue(Queue queue, void* element, Timeout timeout) {
  if (timeout >= 0) return KS_dequeuet(queue, element, timeout) == RC_GOOD;
  KS_dequeuew(queue, element);
  return true;
}

size_t Count(Queue queue) { return KS_inqqueue(queue); }

void Watch(Queue queue, QueueEvent event, Semaphore semaphore) {
  KS_defqsema(queue, semaphore, event == QueueEvent::kFull ? QFULL : QNOT_EMPTY);
}

Mailbox AcquireMailbox(Semaphore arrival) {
  const Mailbox mailbox = CMailboxPool::instance->Acquire();
  if (mailbox != 0) KS_defmboxsema(mailbox, arrival);
  return mailbox;
}

void ReturnMailbox(Mailbox mailbox) {
  KS_defmboxsema(mailbox, 0);
  KS_purgembox(mailbox);
  CMailboxPool::instance->Return(mailbox);
}

Delivery Send(Mailbox mailbox, MailHeader* record) {
  KS_send(mailbox, AsMessage(record), 0);
  return Delivery::kDone;
}

Delivery SendAndWait(Mailbox mailbox, MailHeader* record, Semaphore reply, Timeout timeout) {
  if (timeout < 0) {
    KS_sendw(mailbox, AsMessage(record), reply);
    return Delivery::kDone;
  }
  const bool acknowledged = KS_sendt(mailbox, AsMessage(record), reply, timeout) == RC_GOOD;
  return acknowledged ? Delivery::kDone : Delivery::kTimedOut;
}

MailHeader* Receive(Mailbox mailbox) { return reinterpret_cast<MailHeader*>(KS_receivew(mailbox)); }
void Acknowledge(MailHeader* record) { KS_ack(AsMessage(record)); }

Task Spawn(const char* name, int priority, size_t stack_size, void (*entry)(), void* argument) {
  return CTaskPool::instance->Spawn(name, priority, stack_size, entry, argument);
}

void* TaskArgument() { return KS_inqtask_arg(SELFTASK); }
void Terminate(Task task) { CTaskPool::instance->Terminate(task); }
bool IsAlive(Task task) { return CTaskPool::instance->IsAlive(task); }
Task CurrentTask() { return KS_inqtask(); }
const char* TaskName(Task task) { return CTaskPool::instance->AbsoluteLabelGet(task); }
void Sleep(int milliseconds) { KS_delay(SELFTASK, Milliseconds(milliseconds)); }

bool InInterrupt() { return _isrcnt != 0; }
bool MaskInterrupts() { return ArmDisableInterrupts(); }

void RestoreInterrupts(bool were_enabled) {
  if (were_enabled) ArmEnableInterrupts();
}

size_t CacheLineSize() { return ArmDataCacheLineLength(); }

}  // namespace os

void WriteBackDataCacheRange(hal::Address address, size_t length) {
  hal::MaintainDataCache(hal::CacheOperation::kClean, address, length);
}

void InvalidateDataCacheRange(hal::Address address, size_t length) {
  hal::MaintainDataCache(hal::CacheOperation::kInvalidate, address, length);
}

void WriteBackInvalidateDataCacheRange(hal::Address address, size_t length) {
  hal::MaintainDataCache(hal::CacheOperation::kCleanInvalidate, address, length);
}
