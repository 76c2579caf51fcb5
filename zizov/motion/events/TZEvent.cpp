/*
 * Keeps one event per id, each with linked lists of subscribers and demand watchers. Publish hands
 * a value to the subscribers in turn, while changed subscriber flags wake the watchers, which can
 * then count the demand. Each event's own lock guards both lists.
 */
#include "zizov/motion/events/TZEvent.h"

#include <array>

#include "kernel/abort.h"

namespace tz {
namespace {

constinit std::array<TZEvent, kEventCount> events{};

}  // namespace

TZEvent& Event(EventId id) { return events[static_cast<size_t>(id)]; }

void TZEventSubscriber::deliver(const void*) { MRL_abort("CXXPureVirt"); }

void TZEventSubscriber::subscribe(mrl_event_action action, void* refcon) {
  // The source is set up before the subscriber is linked, since a Publish may reach it as soon as
  // the lock is free.
  source_.init(action, refcon);
  kernel::LockGuard guard(event_->lock);
  next_ = event_->subscribers;
  event_->subscribers = this;
}

void TZEventSubscriber::SetFlags(uint8_t flags) {
  kernel::LockGuard guard(event_->lock);
  flags_ = flags;
  for (TZEventDemandWatcher* w = event_->watchers; w != nullptr; w = w->next_) w->source_.signal();
}

void TZEventDemandWatcher::watch(mrl_event_action action, void* refcon) {
  source_.init(action, refcon);
  kernel::LockGuard guard(event_->lock);
  next_ = event_->watchers;
  event_->watchers = this;
}

// Takes no lock itself; the caller must hold the event's lock while the list is walked.
size_t DemandCount(const TZEvent& event) {
  size_t count = 0;
  for (const TZEventSubscriber* s = event.subscribers; s != nullptr; s = s->next_) {
    count += s->demands() ? 1 : 0;
  }
  return count;
}

size_t TZEventDemandWatcher::demandCount() const {
  kernel::LockGuard guard(event_->lock);
  return DemandCount(*event_);
}

void Publish(TZEvent& event, const void* value) {
  kernel::LockGuard guard(event.lock);
  // Delivery runs under the event's lock, newest subscriber first, so a slow deliver holds up
  // subscribing and flag changes.
  for (TZEventSubscriber* s = event.subscribers; s != nullptr; s = s->next_) s->deliver(value);
}

}  // namespace tz
