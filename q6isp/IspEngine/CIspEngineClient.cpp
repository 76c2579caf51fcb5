// The engine client's interrupt-callback lists and their nesting counters.
#include "q6isp/IspEngine/CIspEngineClient.h"

#include "vrn/os/pools.h"

namespace {
constexpr unsigned kHandleSourceShift = 8;
}  // namespace

CIspEngineClient::CIspEngineClient(const char* name, CObject* parent) : CObject(name, parent) {
  lock = CResourcePool::instance->Acquire();
  KS_defres(lock, 1);
  for (uint32_t s = 0; s < kSources; ++s) {
    Source& source = sources_[s];
    source.active = nullptr;
    source.count = 0;
    source.free = nullptr;
    for (uint32_t k = kSlotsPerSource; k-- > 0;) {
      source.slots[k] = {.handle = s << kHandleSourceShift | (k + 1),
                         .link = source.free,
                         .callback = nullptr,
                         .context = nullptr};
      source.free = &source.slots[k];
    }
  }
}

CIspEngineClient::~CIspEngineClient() { CResourcePool::instance->Return(lock); }

uint32_t CIspEngineClient::InterruptRegister(eQeltInterruptSource source, Callback callback,
                                             void* context) {
  if (source >= kSources) return 0;
  Source& list = sources_[source];
  Slot* slot = list.free;
  if (slot == nullptr) return 0;
  list.free = slot->link;
  slot->callback = callback;
  slot->context = context;
  slot->link = list.active;
  list.active = slot;
  ++list.count;
  return slot->handle;
}

void CIspEngineClient::InterruptUnregister(uint32_t handle) {
  const uint32_t source = handle >> kHandleSourceShift & 0xFF;
  if (handle == 0 || source >= kSources) return;
  Source& list = sources_[source];
  for (Slot** link = &list.active; *link != nullptr; link = &(*link)->link) {
    Slot* slot = *link;
    if (slot->handle != handle) continue;
    *link = slot->link;
    slot->link = list.free;
    list.free = slot;
    --list.count;
    return;
  }
}

void CIspEngineClient::Mask(eQeltInterruptSource source) {
  if (source < kSources) --enables_[source];
}

void CIspEngineClient::Unmask(eQeltInterruptSource source) {
  if (source < kSources) ++enables_[source];
}

int CIspEngineClient::ISRCallbackWithSource(eQeltInterruptSource source, uint32_t value, uint32_t a,
                                            uint32_t b) {
  if (source >= kSources || enables_[source] == 0) return 1;
  // A callback may wake a task that unregisters its slot before the walk goes on: the next slot
  // is read first. The slots live in the client, so a woken task may delete the client only
  // from the last callback of the list.
  for (const Slot* slot = sources_[source].active; slot != nullptr;) {
    const Slot* next = slot->link;
    slot->callback(slot->context, value, source, a, b);
    slot = next;
  }
  return 1;
}

bool CIspEngineClient::CompletionThunk(void* context, eQeltInterruptSource source, uint32_t value,
                                       uint32_t a, uint32_t b) {
  return static_cast<CIspEngineClient*>(context)->ISRCallbackWithSource(source, value, a, b) != 0;
}
