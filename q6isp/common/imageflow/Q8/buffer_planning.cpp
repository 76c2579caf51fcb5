// The helpers that every buffer-planning file of the graph uses.
#include "q6isp/common/imageflow/Q8/buffer_planning.h"

#include "q6isp/common/framework/CRPCClient.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"
#include "vrn/os/os.h"

namespace {
constexpr char kLogSource[] = "./q6isp/common/imageflow/Q8/buffer_planning";
}

namespace imageflow_q8 {

hal::Address SharedMalloc(size_t size, uint32_t tag, eCacheMode mode) {
  if (CSharedMemory::instance == nullptr) return {};
  return CSharedMemory::instance->Malloc(size, tag, nullptr, mode);
}

void SharedFree(hal::Address block) {
  if (CSharedMemory::instance != nullptr && block) CSharedMemory::instance->Free(block);
}

// Cleared entries make a repeated call harmless, since SharedFree skips null addresses. An empty
// range does nothing.
void FreeSharedBuffers(hal::Address* blocks, size_t first, size_t end) {
  for (size_t i = first; i < end; ++i) {
    SharedFree(blocks[i]);
    blocks[i] = {};
  }
}

void EmptyStaticPool(CBufferPoolStatic* pool, size_t alignment, Laid laid) {
  const os::Semaphore sema = os::AcquireSemaphore();
  VRN_ASSERT_TEXT(sema != 0, "sema != (SEMA)0");
  // A pool laid over fewer buffers than it has room for never reads full; Configure takes each of
  // its buffers back, waiting as long as a holder keeps one, before it lets go of the memory.
  if (laid == Laid::kEveryBuffer) (void)pool->WaitUntilFull(sema, os::kForever);
  const vrn::PlaneFormat none{.size = 0, .alignment = alignment, .stride = 0};
  (void)pool->Configure({}, 0, 0, vrn::Geometry(&none, 1));
  os::ReturnSemaphore(sema);
}

// The old and new blocks exist side by side until Configure returns, so the host needs room for
// both. On a null answer `old` still backs the pool and stays the caller's to free. The cast is
// unchecked: `pool` must really be a static pool.
hal::Address LayStaticPool(CBufferPool* pool, const vrn::PlaneFormat& plane, size_t count,
                           uint32_t tag, hal::Address old) {
  const vrn::Geometry geometry(&plane, 1);
  const size_t block = CBufferPoolStatic::PoolSizeGet(count, geometry);
  const hal::Address memory = SharedMalloc(block, tag, kPlainCacheMode);
  if (!memory) return {};
  (void)static_cast<CBufferPoolStatic*>(pool)->Configure(memory, block, count, geometry);
  SharedFree(old);
  return memory;
}

// Follows the same order as LayStaticPool: allocate, lay out, free the old block, and only then
// update the caller's record.
void LayStaticPoolOnHeap(CBufferPool* pool, const vrn::PlaneFormat& plane, size_t count,
                         void*& memory, uint64_t& recorded) {
  const vrn::Geometry geometry(&plane, 1);
  const size_t block = CBufferPoolStatic::PoolSizeGet(count, geometry);
  void* const fresh = _vrnMalloc(block);
  if (fresh == nullptr) {
    memory = nullptr;  // The caller's assertion stops the processor.
    return;
  }
  (void)static_cast<CBufferPoolStatic*>(pool)->Configure(hal::AddressOf(fresh), block, count,
                                                         geometry);
  _vrnFree(memory);
  memory = fresh;
  recorded = block;
}

// Tops up a pool and keeps `count` equal to the number of recorded buffers. With count 2 and
// wanted 5, a failure at index 3 leaves buffer 2 added and count 3; a block obtained for index 4
// is freed again, and the result is -1.
int FillDiscretePool(CBufferPoolDiscrete* pool, vrn::Geometry geometry,
                     const CBufferPool::Compression* compression, uint32_t tag,
                     hal::Address* buffers, uint64_t& count, size_t wanted, int debugLevel,
                     AllocationFailureLog logFailure) {
  const size_t size = CBufferPoolDiscrete::BufferSizeGet(geometry);
  int result = 0;
  // The start is copied from `count` once. When the pool already has enough buffers the loop does
  // not run, and the result is 0.
  for (size_t i = count; i < wanted; ++i) {
    const hal::Address buffer = SharedMalloc(size, tag, kPlainCacheMode);
    if (!buffer) {
      logFailure(debugLevel, static_cast<long>(size), static_cast<int>(i));
      result = -1;
      // Going on instead of stopping means that every later failure is logged with its own index.
      continue;
    }
    if (result != 0) {
      SharedFree(buffer);  // The pool takes no more after a failure.
      continue;
    }
    // Only an empty pool is configured, so a top-up keeps the earlier layout. A new geometry takes
    // effect only after ReleaseDiscretePool has set the count back to 0.
    if (count == 0) {
      if (compression != nullptr) {
        pool->Configure(geometry, *compression);
      } else {
        pool->Configure(geometry);
      }
    }
    buffers[count++] = buffer;
    pool->Add(buffer, 0);
  }
  return result;
}

void ReleaseDiscretePool(CBufferPoolDiscrete* pool, vrn::Geometry none, hal::Address* buffers,
                         uint64_t& count) {
  // The pool must let go of its buffers before they are freed below. Without a pool the recorded
  // blocks are still freed.
  if (pool != nullptr) pool->Configure(none);
  FreeSharedBuffers(buffers, 0, count);
  count = 0;
}

// A grant is never shrunk here: with 4096 bytes granted, a request for 8192 sends an update, while
// one for 2048 sends nothing and hands back `allocationResult`.
int RequestMCache(uint32_t stream, uint32_t size, int allocationResult) {
  CSystemConfigurator* const configurator = CSystemConfigurator::instance;
  CRPCClient* const rpc = CRPCClient::instance;
  if (configurator == nullptr || rpc == nullptr) return allocationResult;
  const CSystemConfigurator::sMCacheStream& granted = configurator->MCacheStreamGet(stream);
  if (granted.size == 0) {
    // A stream can be marked active with a size of 0; it is released first so that the request
    // starts afresh.
    if (granted.active) (void)rpc->MCacheRelease(stream);
    return rpc->MCacheRequest(stream, size);
  }
  if (size > granted.size) return rpc->MCacheUpdate(stream, size);
  return allocationResult;
}

int ReleaseMCache(uint32_t stream, bool clearStreamIds) {
  CSystemConfigurator* const configurator = CSystemConfigurator::instance;
  CRPCClient* const rpc = CRPCClient::instance;
  if (configurator == nullptr || rpc == nullptr) return 0;
  const CSystemConfigurator::sMCacheStream& granted = configurator->MCacheStreamGet(stream);
  if (!granted.active) return 0;
  if (clearStreamIds) {
    // At most three ids are cleared, so a count of 5 still gives three. This happens before the
    // release, while the stream's record still lists them.
    const uint32_t count = granted.count < 3 ? granted.count : 3;
    for (uint32_t i = 0; i < count; ++i) configurator->DsIdClrRegClear(granted.ids[i], 1);
  }
  return rpc->MCacheRelease(stream);
}

}  // namespace imageflow_q8
