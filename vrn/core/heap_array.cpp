// The allocation behind HeapArray.
#include "vrn/core/heap_array.h"

#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"

namespace vrn {
namespace {
constexpr char kLogSource[] = "./vrn64_rtxc/vrn/HeapArray";
}

void* AllocateOrStop(size_t count, size_t element_size) {
  if (count == 0 || element_size == 0) return nullptr;
  void* memory = _vrnCalloc(count, element_size);
  VRN_ASSERT(memory != nullptr);
  return memory;
}

void Deallocate(void* memory) { _vrnFree(memory); }

}  // namespace vrn
