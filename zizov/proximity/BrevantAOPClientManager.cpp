/*
 * Holds the subscriptions of other services in a fixed table and sends them state and mode events.
 * Add marks a new subscription as pending and the sends clear that mark, so SendState still
 * reaches a newcomer when the state has not changed. The slots are touched only under the lock,
 * which stays held during the notifications.
 */
#include "zizov/proximity/BrevantAOPClientManager.h"

#include "base/wire.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/spu.h"

namespace proximity {

spu::Status BrevantAOPClientManager::Add(SPUServiceDescriptor* handle, uint8_t kind) {
  const kernel::LockGuard guard(lock_);
  SPU_INFO("Adding client : %p", static_cast<void*>(handle));
  // Looks for the handle before any free slot, so that one service never fills two. A kind it
  // already has is an error, not a repeat.
  for (Slot& slot : slots_) {
    if (!slot.in_use || slot.handle != handle) continue;
    if ((slot.subscriptions & kind) != 0) return spu::kError;
    slot.subscriptions |= kind;
    slot.pending |= kind;
    return spu::kOk;
  }
  for (Slot& slot : slots_) {
    if (slot.in_use) continue;
    slot = {.handle = handle, .in_use = true, .subscriptions = kind, .pending = kind};
    return spu::kOk;
  }
  return spu::kNoSpace;
}

void BrevantAOPClientManager::Remove(SPUServiceDescriptor* handle, uint8_t kind) {
  const kernel::LockGuard guard(lock_);
  SPU_INFO("Removing client : %p", static_cast<void*>(handle));
  for (Slot& slot : slots_) {
    if (!slot.in_use || slot.handle != handle) continue;
    // The slot becomes free only when its last subscription goes; an unknown handle changes
    // nothing.
    slot.subscriptions &= static_cast<uint8_t>(~kind);
    slot.pending &= static_cast<uint8_t>(~kind);
    if (slot.subscriptions == 0) slot = {};
  }
}

unsigned BrevantAOPClientManager::StateSubscribers() {
  const kernel::LockGuard guard(lock_);
  unsigned count = 0;
  for (const Slot& slot : slots_) count += slot.in_use && (slot.subscriptions & kState) != 0;
  return count;
}

void BrevantAOPClientManager::ModeChanged(uint8_t mode) {
  if (mode == notified_mode_) return;
  notified_mode_ = mode;
  const base::Micros start = SPU_get_current_timestamp();
  const spu::proximity::ModeEvent event{.tag = spu::proximity::ModeEvent::kTag, .mode = mode};
  bool anyone = false;
  {
    const kernel::LockGuard guard(lock_);
    for (Slot& slot : slots_) {
      if (!slot.in_use || (slot.subscriptions & kMode) == 0) continue;
      (void)SPU_service_notify(slot.handle, base::BytesOf(event));
      slot.pending &= static_cast<uint8_t>(~kMode);
      anyone = true;
    }
  }
  if (anyone) {
    SPU_INFO("Detection mode event dispatched to VUZ clients, took %llu us",
             static_cast<unsigned long long>((SPU_get_current_timestamp() - start).count()));
  }
}

bool BrevantAOPClientManager::SendState(const spu::proximity::StateEvent& event, uint16_t state) {
  const kernel::LockGuard guard(lock_);
  // Only `state` is compared: an event that differs in other content goes just to pending slots.
  // The new state is stored even if nobody subscribes.
  const bool changed = state != last_state_;
  last_state_ = state;
  event_ = event;
  bool anyone = false;
  for (Slot& slot : slots_) {
    if (!slot.in_use || (slot.subscriptions & kState) == 0) continue;
    if (!changed && (slot.pending & kState) == 0) continue;
    (void)SPU_service_notify(slot.handle, base::BytesOf(event_));
    slot.pending &= static_cast<uint8_t>(~kState);
    anyone = true;
  }
  return anyone;
}

}  // namespace proximity
