// The framework's seam on the real-time kernel.
#include "vrn/os/os.h"

#include "kernel/arch/cache.h"
#include "kernel/core/heap.h"
#include "kernel/interrupts.h"
#include "vrn/marlo/handles.h"
#include "vrn/marlo/mailbox.h"
#include "vrn/marlo/mutex.h"
#include "vrn/marlo/port_config.h"
#include "vrn/marlo/queue.h"
#include "vrn/os/heap.h"
#include "vrn/os/pools.h"

namespace os {
namespace {

using vrn::marlo::HandleOf;
using vrn::marlo::ObjectOf;
using vrn::marlo::SemaphoreOf;
using vrn::marlo::ToMicros;

/// Records that one mailbox can hold.
constexpr uint32_t kMailboxDepth = 64;

}  // namespace

Timeout Milliseconds(int milliseconds) {
  return milliseconds *
         static_cast<int>(base::Milliseconds(1) / vrn::marlo::kPortConfig.timeout_unit);
}

Semaphore AcquireSemaphore() {
  const Semaphore semaphore = CSemaphorePool::instance->Acquire();
  if (semaphore != 0) Reset(semaphore);
  return semaphore;
}

void ReturnSemaphore(Semaphore semaphore) { CSemaphorePool::instance->Return(semaphore); }
void Signal(Semaphore semaphore) { MRL_semaphore_signal(SemaphoreOf(semaphore)); }
void SignalFromInterrupt(Semaphore semaphore) { Signal(semaphore); }
void Wait(Semaphore semaphore) { MRL_semaphore_wait(SemaphoreOf(semaphore)); }

bool Wait(Semaphore semaphore, Timeout timeout) {
  if (timeout < 0) return MRL_semaphore_wait(SemaphoreOf(semaphore)) == MRL_ST_OK;
  return MRL_semaphore_wait_timeout(SemaphoreOf(semaphore), ToMicros(timeout)) == MRL_ST_OK;
}

Semaphore WaitAny(const Semaphore* list) {
  mrl_semaphore* granted = nullptr;
  MRL_semaphore_wait_multiple(&granted, reinterpret_cast<mrl_semaphore* const*>(list));
  return HandleOf(granted);
}

void Reset(Semaphore semaphore) { MRL_semaphore_try(SemaphoreOf(semaphore)); }

bool IsSignalled(Semaphore semaphore) {
  return MRL_semaphore_status(SemaphoreOf(semaphore)) == MRL_ST_SIGNALLED;
}

const char* StatusText(Semaphore semaphore) {
  return CSemaphorePool::instance->SemaStatus(semaphore);
}
void ReturnSignal() { CSignalPool::instance->Return(); }

Mutex AcquireMutex() { return CResourcePool::instance->Acquire(); }
void ReturnMutex(Mutex mutex) { CResourcePool::instance->Return(mutex); }
void Lock(Mutex mutex) { vrnMutexLock(ObjectOf<_vrn_mutex>(mutex)); }
void Unlock(Mutex mutex) { vrnMutexUnlock(ObjectOf<_vrn_mutex>(mutex)); }

Queue AcquireQueue(size_t element_size, size_t depth, void* storage) {
  const Queue queue = CQueuePool::instance->Acquire();
  if (queue != 0)
    vrnQueueInit(ObjectOf<_vrn_queue>(queue), element_size, static_cast<uint32_t>(depth), storage,
                 0);
  return queue;
}

void ReturnQueue(Queue queue) { CQueuePool::instance->Return(queue); }

bool Enqueue(Queue handle, const void* element, Timeout timeout) {
  auto* const queue = ObjectOf<_vrn_queue>(handle);
  if (timeout == kNoWait) return vrnQueueEnqueue(queue, element) == MRL_ST_OK;
  return (timeout < 0 ? vrnQueueEnqueuew(queue, element)
                      : vrnQueueEnqueuet(queue, element, timeout)) == MRL_ST_OK;
}

bool Dequeue(Queue handle, void* element, Timeout timeout) {
  auto* const queue = ObjectOf<_vrn_queue>(handle);
  if (timeout == kNoWait) return vrnQueueDequeue(queue, element) == MRL_ST_OK;
  return (timeout < 0 ? vrnQueueDequeuew(queue, element)
                      : vrnQueueDequeuet(queue, element, timeout)) == MRL_ST_OK;
}

size_t Count(Queue queue) { return vrnQueueCount(ObjectOf<_vrn_queue>(queue)); }

void Watch(Queue queue, QueueEvent event, Semaphore semaphore) {
  vrnQueueRegisterSema(ObjectOf<_vrn_queue>(queue), SemaphoreOf(semaphore),
                       event == QueueEvent::kFull ? kVrnQueueBecameFull : kVrnQueueDataAvailable);
}

Mailbox AcquireMailbox(Semaphore arrival) {
  const Mailbox handle = CMailboxPool::instance->Acquire();
  auto* const mailbox = ObjectOf<OSMAILBOX>(handle);
  if (os_mailbox_queue_init(mailbox, kMailboxDepth) != MRL_ST_OK) {
    if (mailbox) CMailboxPool::instance->Return(handle);
    return 0;
  }
  os_mailbox_defsema(mailbox, SemaphoreOf(arrival));
  return handle;
}

void ReturnMailbox(Mailbox mailbox) {
  os_mailbox_queue_destroy(ObjectOf<OSMAILBOX>(mailbox));
  CMailboxPool::instance->Return(mailbox);
}

Delivery Send(Mailbox mailbox, MailHeader* record) {
  const MRL_status status = os_mailbox_queue_send(ObjectOf<OSMAILBOX>(mailbox), record, nullptr);
  return status == MRL_ST_OK ? Delivery::kDone : Delivery::kRefused;
}

Delivery SendAndWait(Mailbox handle, MailHeader* record, Semaphore reply, Timeout timeout) {
  auto* const mailbox = ObjectOf<OSMAILBOX>(handle);
  // An acknowledgement that came after its sender had given up must not release this one.
  Reset(reply);
  const MRL_status status =
      timeout < 0 ? os_mailbox_queue_sendw(mailbox, record, SemaphoreOf(reply))
                  : os_mailbox_queue_sendt(mailbox, record, ToMicros(timeout), SemaphoreOf(reply));
  if (status == MRL_ST_OK) return Delivery::kDone;
  return status == MRL_ST_FULL ? Delivery::kRefused : Delivery::kTimedOut;
}

MailHeader* Receive(Mailbox mailbox) {
  MailHeader* record = nullptr;
  os_mailbox_queue_receivew(ObjectOf<OSMAILBOX>(mailbox), &record);
  return record;
}

void Acknowledge(MailHeader* record) { os_mailbox_ack(record); }

Task Spawn(const char* name, int priority, size_t stack_size, void (*entry)(), void* argument) {
  return CTaskPool::instance->Spawn(name, priority, stack_size, entry, argument);
}

void* TaskArgument() { return CTaskPool::instance->InqTaskArg(); }
void Terminate(Task task) { CTaskPool::instance->Terminate(task); }
bool IsAlive(Task task) { return CTaskPool::instance->IsAlive(task); }
Task CurrentTask() { return CTaskPool::GetCurrentTaskID(); }
const char* TaskName(Task task) { return CTaskPool::instance->LabelGet(task); }

void Sleep(int milliseconds) {
  if (milliseconds > 0) MRL_thread_sleep(base::Milliseconds(milliseconds));
}

bool InInterrupt() { return !MRL_arch_in_thread_context(); }
bool MaskInterrupts() { return MRL_disable_interrupts(); }
void RestoreInterrupts(bool were_enabled) { MRL_restore_interrupts(were_enabled); }
size_t CacheLineSize() { return MRL_cache_get_line_size(); }

}  // namespace os

void WriteBackDataCacheRange(hal::Address address, size_t length) {
  MRL_cache_clean(address, length);
}
void InvalidateDataCacheRange(hal::Address address, size_t length) {
  MRL_dcache_invalidate(address, length);
}
void WriteBackInvalidateDataCacheRange(hal::Address address, size_t length) {
  MRL_cache_clean_invalidate(address, length);
}

void* _vrnMalloc(size_t size) { return malloc(size); }
void* _vrnCalloc(size_t count, size_t size) { return calloc(count, size); }
void _vrnFree(void* memory) { free(memory); }

size_t heap_space_free() { return MRL_heap_free(); }
size_t heap_space_allocated() { return MRL_heap_size() - MRL_heap_free(); }

void heap_stats(int (*print)(const char* format, ...)) {
  const size_t free_space = heap_space_free();
  const size_t allocated = heap_space_allocated();
  print("  Heap free space : %zu [%#08zx]\n", free_space, free_space);
  print("  Heap allocated space : %zu [%#08zx]\n", allocated, allocated);
}
