// The pool of kernel timers. It remembers which it handed out, so a stray return does no harm.
#include <algorithm>

#include "rtxc/rtxc.h"
#include "vrn/core/heap_array.h"
#include "vrn/os/owned.h"
#include "vrn/os/pools.h"

struct CTimerPool::State {
  explicit State(size_t capacity) : slots(capacity), free(capacity) {}

  /// The slot that holds `timer`, looking from the cursor in steps of `stride`; null if none does.
  _clkblk** Find(const _clkblk* timer, size_t stride) {
    for (size_t step = 0; step < slots.size(); ++step) {
      const size_t index = (cursor + step * stride) % slots.size();
      if (slots[index] == timer) return &slots[index];
    }
    return nullptr;
  }

  os::OwnedMutex lock;
  vrn::HeapArray<_clkblk*> slots;
  size_t free;
  size_t exchanged = 0;
  size_t watermark = 0;
  size_t cursor = 0;  ///< The slot filled last.
};

CTimerPool::CTimerPool(const char* name, CObject* parent, size_t capacity)
    : CObject(name, parent), state_(new State(capacity)) {
  instance = this;
}

CTimerPool::~CTimerPool() {
  delete state_;
  instance = nullptr;
}

_clkblk* CTimerPool::Acquire() {
  State& pool = *state_;
  CScopedLock lock(pool.lock);
  _clkblk** const slot = pool.Find(nullptr, 1);
  if (!slot) return nullptr;
  *slot = KS_alloc_timer();
  if (!*slot) return nullptr;

  pool.cursor = slot - pool.slots.data();
  --pool.free;
  ++pool.exchanged;
  pool.watermark = std::max(pool.watermark, pool.slots.size() - pool.free);
  return *slot;
}

void CTimerPool::Return(_clkblk* timer) {
  State& pool = *state_;
  CScopedLock lock(pool.lock);
  const size_t backwards = pool.slots.size() - 1;
  _clkblk** const slot = timer ? pool.Find(timer, backwards) : nullptr;
  if (!slot) return;
  KS_free_timer(timer);
  *slot = nullptr;
  ++pool.free;
}

int CTimerPool::Info() const {
  const State& pool = *state_;
  int printed = CObject::Info();
  printed += InfoPrint("  pool = %d\n", static_cast<int>(pool.slots.size()));
  printed +=
      InfoPrint("  in-use = %ld, watermark = %ld\n", pool.slots.size() - pool.free, pool.watermark);
  printed += InfoPrint("  free = %ld\n", pool.free);
  return printed + InfoPrint("  exchanged = %ld\n", pool.exchanged);
}
