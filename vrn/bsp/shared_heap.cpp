// The heap over the whole window of host memory, for an image that plays its own host.
#include "vrn/link/shared_heap.h"

#include "hal/memory.h"
#include "vrn/bsp/processor.h"
#include "vrn/bsp/wire/memory_map.h"
#include "vrn/heap/general_heap.h"

using bsp::wire::kSharedBase;
using bsp::wire::kSharedSize;

namespace {

// Null until sm_init(), which has to come before sm_malloc() and sm_free().
constinit vrn::Heap* heap = nullptr;

// Handed to general_heap_init(), so that headers can be written back from the data cache to
// memory.
void FlushHeader(void* header, size_t size) {
  hal::MaintainDataCache(hal::CacheOperation::kClean, header, size);
}

}  // namespace

void sm_init() {
  const auto window = hal::Resolve(hal::Address(kSharedBase), kSharedSize);
  if (!window) hal::Stop();
  heap = general_heap_init(FlushHeader, ArmDataCacheLineLength(), window->data(), window->size());
}

// When the heap has no block to give, the answer is a default hal::Address.
hal::Address sm_malloc(size_t size) {
  const void* const block = general_malloc(heap, size);
  return block ? hal::AddressOf(block) : hal::Address();
}

// Resolving one byte is enough to get the block's pointer back; an address that does not resolve
// is ignored.
void sm_free(hal::Address block) {
  if (const auto bytes = hal::Resolve(block, 1)) general_free(heap, bytes->data());
}

void sm_info(hal::Address* base, size_t* size) {
  *base = hal::Address(kSharedBase);
  *size = kSharedSize;
}
