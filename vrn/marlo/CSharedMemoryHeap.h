// A heap of its own over memory that is shared with the host. Its user serialises the calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/core/MRLHeap.h"
#include "vrn/core/CObject.h"

class CSharedMemoryHeap final : public CObject {
 public:
  CSharedMemoryHeap(const char* name, CObject* parent, std::span<std::byte> memory);
  ~CSharedMemoryHeap() override;

  /// Null when the heap is exhausted. Tag and owner are the caller's own bookkeeping.
  [[nodiscard]] void* Malloc(size_t length, uint32_t tag, const CObject* owner);
  void Free(void* memory);

  static inline CSharedMemoryHeap* instance = nullptr;

 private:
  MRLHeap heap_;
};
