// Every field of a queue changes under its lock, and its semaphores are signalled inside it.
#include "vrn/marlo/queue.h"

#include <cstring>
#include <new>

#include "kernel/core/scheduler.h"
#include "kernel/dev/timebase.h"
#include "vrn/marlo/port_config.h"

namespace {

bool IsEmpty(const _vrn_queue& queue) {
  return queue.read_index == queue.write_index && !queue.full;
}

std::byte* ElementAt(const _vrn_queue& queue, uint32_t index) {
  return queue.buffer + index * queue.element_size;
}

uint32_t After(const _vrn_queue& queue, uint32_t index) {
  return index + 1 == queue.capacity ? 0 : index + 1;
}

void Notify(const _vrn_queue& queue, vrnQueueWatcher kind) {
  if (queue.watchers[kind]) MRL_semaphore_signal(queue.watchers[kind]);
}

void SignalSpace(_vrn_queue& queue) {
  MRL_semaphore_signal(&queue.not_full);
  Notify(queue, kVrnQueueSpaceAvailable);
}

void SignalData(_vrn_queue& queue) {
  MRL_semaphore_signal(&queue.not_empty);
  Notify(queue, kVrnQueueDataAvailable);
}

void vrnQueuePut(_vrn_queue& queue, const void* element) {
  std::memcpy(ElementAt(queue, queue.write_index), element, queue.element_size);
  queue.write_index = After(queue, queue.write_index);
  queue.full = queue.write_index == queue.read_index;
  if (queue.full) {
    MRL_semaphore_try(&queue.not_full);
    Notify(queue, kVrnQueueBecameFull);
  } else {
    SignalSpace(queue);
  }
  SignalData(queue);
}

void vrnQueueTake(_vrn_queue& queue, void* element) {
  std::memcpy(element, ElementAt(queue, queue.read_index), queue.element_size);
  queue.read_index = After(queue, queue.read_index);
  queue.full = false;
  if (IsEmpty(queue)) {
    MRL_semaphore_try(&queue.not_empty);
    Notify(queue, kVrnQueueBecameEmpty);
  } else {
    SignalData(queue);
  }
  SignalSpace(queue);
}

/// Runs `change` under the lock. Whoever it wakes runs only once the lock is free again: that saves
/// two switches, and the woken task may then return the queue to its pool.
template <typename Change>
MRL_status Locked(_vrn_queue& queue, Change change) {
  MRL_lock_lock(&queue.lock);
  const kernel::SchedulerPause pause;
  const MRL_status status = change();
  MRL_lock_unlock(&queue.lock);
  return status;
}

template <typename Attempt>
MRL_status Retry(mrl_semaphore& condition, Attempt attempt) {
  do {
    if (const MRL_status status = MRL_semaphore_wait(&condition); status != MRL_ST_OK)
      return status;
  } while (attempt() != MRL_ST_OK);
  return MRL_ST_OK;
}

template <typename Attempt>
MRL_status RetryWithin(int timeout, mrl_semaphore& condition, Attempt attempt) {
  base::Micros remaining = vrn::marlo::ToMicros(timeout);
  const base::Micros deadline = MRL_timebase_get_time() + remaining;
  for (;;) {
    if (const MRL_status status = MRL_semaphore_wait_timeout(&condition, remaining);
        status != MRL_ST_OK) {
      return status;
    }
    if (attempt() == MRL_ST_OK) return MRL_ST_OK;
    const base::Micros now = MRL_timebase_get_time();
    remaining = now < deadline ? deadline - now : base::Micros();
  }
}

bool Holds(const _vrn_queue& queue, vrnQueueWatcher condition) {
  switch (condition) {
    case kVrnQueueDataAvailable:
      return !IsEmpty(queue);
    case kVrnQueueSpaceAvailable:
      return !queue.full;
    case kVrnQueueBecameFull:
      return queue.full;
    default:
      return IsEmpty(queue);
  }
}

}  // namespace

MRL_status vrnQueueInit(_vrn_queue* queue, size_t element_size, uint32_t capacity, void* buffer,
                        uint32_t initial_count) {
  if (initial_count > capacity) return MRL_ST_BAD_ARGUMENT;
  const bool full = initial_count == capacity;
  new (queue) _vrn_queue{.buffer = static_cast<std::byte*>(buffer),
                         .element_size = element_size,
                         .capacity = capacity,
                         .write_index = full ? 0 : initial_count,
                         .full = full};
  if (!full) SignalSpace(*queue);
  if (initial_count != 0) SignalData(*queue);
  return MRL_ST_OK;
}

MRL_status vrnQueueEnqueue(_vrn_queue* queue, const void* element) {
  return Locked(*queue, [=] {
    if (queue->full) return MRL_ST_FULL;
    vrnQueuePut(*queue, element);
    return MRL_ST_OK;
  });
}

MRL_status vrnQueueEnqueuew(_vrn_queue* queue, const void* element) {
  return Retry(queue->not_full, [=] { return vrnQueueEnqueue(queue, element); });
}

MRL_status vrnQueueEnqueuet(_vrn_queue* queue, const void* element, int timeout) {
  return RetryWithin(timeout, queue->not_full, [=] { return vrnQueueEnqueue(queue, element); });
}

MRL_status vrnQueueDequeue(_vrn_queue* queue, void* element) {
  return Locked(*queue, [=] {
    if (IsEmpty(*queue) || queue->capacity == 0) return MRL_ST_EMPTY;
    vrnQueueTake(*queue, element);
    return MRL_ST_OK;
  });
}

MRL_status vrnQueueDequeuew(_vrn_queue* queue, void* element) {
  return Retry(queue->not_empty, [=] { return vrnQueueDequeue(queue, element); });
}

MRL_status vrnQueueDequeuet(_vrn_queue* queue, void* element, int timeout) {
  return RetryWithin(timeout, queue->not_empty, [=] { return vrnQueueDequeue(queue, element); });
}

void vrnQueueRegisterSema(_vrn_queue* queue, mrl_semaphore* semaphore, vrnQueueWatcher kind) {
  Locked(*queue, [=] {
    queue->watchers[kind] = semaphore;
    if (Holds(*queue, kind)) Notify(*queue, kind);
    return MRL_ST_OK;
  });
}

uint32_t vrnQueueCount(_vrn_queue* queue) {
  const kernel::LockGuard guard(queue->lock);
  if (queue->full) return queue->capacity;
  const bool wrapped = queue->write_index < queue->read_index;
  return queue->write_index - queue->read_index + (wrapped ? queue->capacity : 0);
}
