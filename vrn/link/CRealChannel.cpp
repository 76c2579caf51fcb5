#include "vrn/link/CRealChannel.h"

#include "vrn/os/interrupts.h"

CRealChannel::CRealChannel(const char* name, CObject* parent, int priority, bool host,
                           uint32_t group, std::span<const chDescriptor> channels)
    : CChannelManager(name, parent, priority, channels.size()), group_(group) {
  DoorBellSet(DoorBellRingThrottled, this);
  for (size_t index = 0; index < channels.size(); ++index) Init(index, channels[index]);
  Spawn(host ? static_cast<int>(group) - 1 : CIPIManager::instance->InterruptOf(group));
  Start();
}

CRealChannel::~CRealChannel() {
  Stop();
  EndTask();
}

void CRealChannel::DoorBellRing(void* manager) {
  CIPIManager::instance->Set(static_cast<CRealChannel*>(manager)->group_);
}

void CRealChannel::DoorBellRingThrottled(void* manager) {
  auto* const self = static_cast<CRealChannel*>(manager);
  const CScopedLock lock(self->lock_);
  ++self->pending_;
  if (self->IsCoalescing()) return;
  self->pending_ = 0;
  DoorBellRing(self);
}

void CRealChannel::DoorBellCoalesce() {
  const CScopedLock lock(lock_);
  if (pending_ == 0) return;
  pending_ = 0;
  DoorBellRing(this);
}

void CRealChannel::SignalManage() { CIPIManager::instance->Clear(group_); }
