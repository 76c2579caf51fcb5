// Queues of fixed-size elements. Receivers wait only on an empty queue and senders only on a full
// one; the task that ends such a wait completes the waiter's transfer for it.
#include <algorithm>
#include <cstring>

#include "rtxc/kernel.h"

namespace rtxc {
namespace {

// Copies elements through a ring in the caller's storage, or directly into the buffer of a waiting
// receiver. Enqueue() and Dequeue() hand Transfer() an attempt that runs in the kernel; if it
// fails and the caller may wait, the task blocks in the same directive, so the queue cannot change
// in between. Its buffer stays in `element`, where the task that ends the wait finds it. The
// watcher semaphores are brought up to date after the count changes.
Queue& QueueOf(QUEUE queue) { return Lookup(_qheader, _nqueues, queue); }

bool Holds(const Queue& queue, int condition) {
  switch (condition) {
    case QNOT_EMPTY:
      return queue.count > 0;
    case QNOT_FULL:
      return queue.count < queue.depth;
    case QFULL:
      return queue.count == queue.depth;
    default:
      return queue.count == 0;
  }
}

void UpdateWatchers(const Queue& queue) {
  for (const QCOND condition : {QNOT_EMPTY, QNOT_FULL, QFULL, QEMPTY}) {
    const SEMA watcher = queue.watchers[condition];
    if (watcher != 0) Hold(watcher, Holds(queue, condition));
  }
}

void Put(Queue& queue, const void* element) {
  size_t tail = queue.head + queue.count;
  // One subtraction is enough, as head and count are both below depth here: with depth 4, head 3
  // and count 2, tail 5 becomes 1.
  if (tail >= queue.depth) tail -= queue.depth;
  std::memcpy(queue.storage + tail * queue.element_size, element, queue.element_size);
  ++queue.count;
}

void Take(Queue& queue, void* element) {
  std::memcpy(element, queue.storage + queue.head * queue.element_size, queue.element_size);
  if (++queue.head == queue.depth) queue.head = 0;
  --queue.count;
}

bool TryEnqueue(Queue& queue, const void* element) {
  if (Task* const receiver = queue.receivers.front()) {
    // The queue is empty while a receiver waits, so bypassing the ring keeps the order. The count
    // does not change, and the watchers need no update.
    std::memcpy(receiver->element, element, queue.element_size);
    Wake(*receiver, RC_GOOD);
    return true;
  }
  if (queue.count == queue.depth) return false;
  Put(queue, element);
  UpdateWatchers(queue);
  return true;
}

bool TryDequeue(Queue& queue, void* element) {
  if (queue.count == 0) return false;
  Take(queue, element);
  if (Task* const sender = queue.senders.front()) {
    // Take() has just made the room. The queue is full again, with the sender's element behind the
    // older ones.
    Put(queue, sender->element);
    Wake(*sender, RC_GOOD);
  }
  // Once, after both steps, so that a queue refilled by a sender does not show its watchers a free
  // place.
  UpdateWatchers(queue);
  return true;
}

/// Completes `attempt` now, or waits in `list` for another task to do it.
template <typename Attempt>
bool Transfer(Attempt attempt, Task::List& list, void* element, TICKS ticks) {
  bool done = false;
  Call([&] {
    done = attempt();
    if (done || ticks == kNoWait) return;
    current->element = element;
    Block(*current, kWaitsForQueue, &list, ticks);
  });
  // `result` tells of this transfer only if the task blocked; without a wait it may be left from
  // an earlier one.
  return done || (ticks != kNoWait && current->result == RC_GOOD);
}

bool Enqueue(QUEUE number, const void* element, TICKS ticks) {
  Queue& queue = QueueOf(number);
  // `element` serves both directions, hence the cast; for a sender it is only read, by Put().
  return Transfer([&] { return TryEnqueue(queue, element); }, queue.senders,
                  const_cast<void*>(element), ticks);
}

bool Dequeue(QUEUE number, void* element, TICKS ticks) {
  Queue& queue = QueueOf(number);
  return Transfer([&] { return TryDequeue(queue, element); }, queue.receivers, element, ticks);
}

}  // namespace
}  // namespace rtxc

using rtxc::Dequeue;
using rtxc::Enqueue;
using rtxc::kForever;
using rtxc::kNoWait;

void KS_defqueue(QUEUE queue, size_t element_size, size_t depth, void* storage, size_t count) {
  hal::InterruptGuard masked;
  // Replaces the whole record, wait lists included, so no task may be waiting on the queue. The
  // count is held to the depth, which Put() relies on: 10 elements with depth 8 become 8.
  rtxc::QueueOf(queue) = {.storage = static_cast<std::byte*>(storage),
                          .element_size = element_size,
                          .depth = depth,
                          .count = std::min(count, depth)};
}

void KS_defqsema(QUEUE number, SEMA semaphore, int condition) {
  rtxc::Queue& queue = rtxc::QueueOf(number);
  if (condition < QNOT_EMPTY || condition > QEMPTY) hal::Stop();
  rtxc::Call([&] {
    queue.watchers[condition] = semaphore;
    rtxc::Hold(semaphore, rtxc::Holds(queue, condition));
  });
}

KSRC KS_enqueue(QUEUE queue, const void* element) {
  return Enqueue(queue, element, kNoWait) ? RC_GOOD : RC_QUEUE_FULL;
}

void KS_enqueuew(QUEUE queue, const void* element) { Enqueue(queue, element, kForever); }

KSRC KS_enqueuet(QUEUE queue, const void* element, TICKS ticks) {
  // Negative ticks become no wait; -1 would otherwise mean kForever.
  return Enqueue(queue, element, std::max(ticks, kNoWait)) ? RC_GOOD : RC_TIMEOUT;
}

KSRC KS_dequeue(QUEUE queue, void* element) {
  return Dequeue(queue, element, kNoWait) ? RC_GOOD : RC_QUEUE_EMPTY;
}

void KS_dequeuew(QUEUE queue, void* element) { Dequeue(queue, element, kForever); }

KSRC KS_dequeuet(QUEUE queue, void* element, TICKS ticks) {
  return Dequeue(queue, element, std::max(ticks, kNoWait)) ? RC_GOOD : RC_TIMEOUT;
}

size_t KS_inqqueue(QUEUE queue) { return rtxc::QueueOf(queue).count; }
