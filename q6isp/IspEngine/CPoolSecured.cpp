// A counted free list carved from one zeroed block.
#include "q6isp/IspEngine/CPoolSecured.h"

#include "vrn/os/heap.h"

namespace {
size_t RoundUp(size_t value, size_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}
}  // namespace

CPoolSecured::CPoolSecured(size_t count, size_t itemSize, size_t alignment)
    : CFifo(count), capacity_(count), itemSize_(RoundUp(itemSize, alignment)) {
  block_ = _vrnCalloc(count, itemSize_ + alignment - 1);
  if (block_ == nullptr) return;
  auto first = RoundUp(reinterpret_cast<uintptr_t>(block_), alignment);
  first_ = reinterpret_cast<void*>(first);
  for (size_t i = 0; i < count; ++i) {
    (void)CFifo::Put(reinterpret_cast<void*>(first + i * itemSize_));
  }
}

CPoolSecured::~CPoolSecured() { _vrnFree(block_); }

void* CPoolSecured::Get() {
  void* item = CFifo::Get();
  if (item != nullptr) --counter_;
  return item;
}

int CPoolSecured::Return(void* item) {
  const int result = CFifo::Put(item);
  if (result == 0) ++counter_;
  return result;
}
