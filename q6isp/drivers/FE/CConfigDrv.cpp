// The configuration-block driver's handler registry and singleton.
#include "q6isp/drivers/FE/CConfigDrv.h"

#include "vrn/os/pools.h"

// Threads each source's fixed slots into a free list and leaves its active list empty, so
// registering later needs no allocation.
InterruptHandlerRegistry::InterruptHandlerRegistry() {
  for (unsigned s = 0; s < kSources; ++s) {
    Source& source = sources_[s];
    source.free = nullptr;
    source.active = nullptr;
    source.count = 0;
    // Slot 16 ends up at the head of the free list: it is handed out first.
    for (unsigned k = 1; k <= kSlotsPerSource; ++k) {
      Slot& slot = source.slots[k - 1];
      // Slot numbers start at 1, so even source 0 never yields handle 0, which Register keeps for
      // failure.
      slot = {.handle = s << kHandleSlotBits | k,
              .next = source.free,
              .callback = nullptr,
              .context = nullptr};
      source.free = &slot;
    }
  }
}

// Moves the head of the source's free list to the head of its active list, so the newest
// registration comes first. Returns 0 for a source out of range or when its slots are used up.
int InterruptHandlerRegistry::Register(eQeltInterruptSource source, InterruptCallback callback,
                                       void* context) {
  if (source >= kSources) return 0;
  Source& list = sources_[source];
  Slot* slot = list.free;
  if (slot == nullptr) return 0;
  list.free = slot->next;
  slot->callback = callback;
  slot->context = context;
  slot->next = list.active;
  list.active = slot;
  ++list.count;
  return static_cast<int>(slot->handle);
}

// The source is read back from the bits above the slot number. A handle that is not active, 0
// included, changes nothing.
void InterruptHandlerRegistry::Unregister(int handle) {
  const uint32_t source = (static_cast<uint32_t>(handle) >> kHandleSlotBits) & 0xFF;
  if (source >= kSources) return;
  Source& list = sources_[source];
  // Walking the links rather than the slots lets the head and a middle entry be removed the same
  // way.
  for (Slot** link = &list.active; *link != nullptr; link = &(*link)->next) {
    Slot* slot = *link;
    if (slot->handle != static_cast<uint32_t>(handle)) continue;
    *link = slot->next;
    // The slot must be unlinked before its next pointer is reused. It becomes the free head, so
    // the next Register for this source returns the same handle; callers must forget a handle once
    // it is unregistered.
    slot->next = list.free;
    list.free = slot;
    --list.count;
    return;
  }
}

CConfigDrv::CConfigDrv(const char* name, CObject* parent, hal::Window registerBase)
    : CDeviceDriver(name, parent, registerBase) {
  registryLock = CResourcePool::instance->Acquire();
  KS_defres(registryLock, 1);
  instance = this;
}

CConfigDrv::~CConfigDrv() {
  CResourcePool::instance->Return(registryLock);
  instance = nullptr;
}

// The constructor sets the instance returned here; a null parent is replaced by the root object.
CConfigDrv* CConfigDrv::Create(CObject* parent) {
  CConfigDrvQzInit(parent != nullptr ? parent : CRoot::Instance());
  return instance;
}

// The context must be the driver itself, since it is cast back without a check.
int CConfigDrv::ISRCallbackWithSource(void* context, int line) {
  static_cast<CConfigDrv*>(context)->ServiceRoutine(line);
  return 1;
}

int CConfigDrv::InterruptRegister(eQeltInterruptSource source, InterruptCallback callback,
                                  void* context) {
  return handlers_.Register(source, callback, context);
}

void CConfigDrv::InterruptUnregister(int handle) { handlers_.Unregister(handle); }
