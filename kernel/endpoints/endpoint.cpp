// One endpoint of a route.
#include "kernel/endpoints/endpoint.h"

#include "kernel/abort.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/thread.h"
#include "kernel/core/timer_call.h"
#include "kernel/interrupts.h"

namespace kernel {

MRL_status Endpoint::Init() { return MRL_queue_init(&queue_, config_.depth, sizeof(uint64_t)); }

Endpoint::~Endpoint() {
  if (queue_.storage != nullptr) MRL_queue_destroy(&queue_);
}

void Endpoint::SetStarted(bool started) {
  started_.store(started, std::memory_order_release);
  _mrl_thread_wakeup_all(this);
}

bool Endpoint::WaitUntilStarted(const Timeout& timeout) {
  _mrl_timer_call alarm{.callback = [](void* self) { _mrl_thread_wakeup_all(self); },
                        .argument = this};
  ParkUntil(this, [&] {
    if (is_started()) return true;
    const base::Micros remaining = timeout.remaining();
    if (remaining == MRL_NO_WAIT) return true;
    if (!timeout.is_unlimited()) MRL_timer_call_after(&alarm, remaining);
    return false;
  });
  MRL_timer_cancel(&alarm);
  return is_started();
}

void Endpoint::Attach(mrl_endpoint_handler handler, void* argument) {
  InterruptsMasked masked;
  handler_ = handler;
  argument_ = argument;
  detached_ = false;
}

void Endpoint::Replay() {
  // The handler runs as it would in the interrupt: nothing arrives and no thread gets in between.
  // What it declines goes round to the back of the queue, which keeps the order.
  SchedulerPause paused;
  InterruptsMasked masked;
  for (uint32_t left = MRL_queue_count(&queue_); left > 0; --left) {
    uint64_t message;
    if (MRL_queue_try_remove(&queue_, &message) != MRL_ST_OK) break;
    if (!Offer(message)) Enqueue(message);
  }
  detached_ = false;
}

void Endpoint::Deliver(uint64_t message) {
  if (detached_ || !Offer(message)) Enqueue(message);
}

void Endpoint::Enqueue(uint64_t message) {
  if (MRL_queue_try_add(&queue_, &message) == MRL_ST_OK) return;
  overflowed_ = true;
  MRL_abort("MBI queue overflow:%s", config_.name);
}

MRL_status Endpoint::Receive(uint64_t* message, base::Micros timeout) {
  MRL_TRY(Take(message, timeout));
  // Signals do not add up, so pass one on to the next receiver.
  if (!_mrl_queue_is_empty(&queue_)) MRL_semaphore_signal(&queue_.items);
  return MRL_ST_OK;
}

MRL_status Endpoint::Take(uint64_t* message, base::Micros limit) {
  if (limit == MRL_NO_WAIT || !MRL_arch_in_thread_context()) {
    return MRL_queue_try_remove(&queue_, message);
  }
  const Timeout timeout(limit);
  if (timeout.is_unlimited()) return MRL_queue_remove(&queue_, message);
  while (MRL_queue_try_remove(&queue_, message) != MRL_ST_OK) {
    MRL_TRY(MRL_semaphore_wait_timeout(&queue_.items, timeout.remaining()));
  }
  return MRL_ST_OK;
}

}  // namespace kernel
