// What the buffer-planning files of the processing graph share: allocation tags, the plans of the
// raw and tile buffers, and the ways a pool gets and gives up its memory. A pool is emptied (or
// laid over its new memory) before its old memory is freed: Configure waits until the filters have
// returned its buffers, so none of them points at freed memory. Private to this folder.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/arithmetic.h"
#include "hal/address.h"
#include "hal/memory.h"
#include "q6isp/filters/neighbour_services.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/link/CSharedMemory.h"

namespace imageflow_q8 {

/// A four-character allocation tag, its first character in the most significant byte; a shorter
/// text leaves the low bytes 0 ('AFE', 'PDE').
template <size_t N>
consteval uint32_t Tag(const char (&text)[N]) {
  static_assert(N >= 2 && N <= 5);
  uint32_t tag = 0;
  for (size_t i = 0; i < 4; ++i) tag = tag << 8 | (i + 1 < N ? uint8_t(text[i]) : 0);
  return tag;
}
static_assert(Tag("STAT") == 0x53544154 && Tag("AFE") == 0x41464500);

/// Raw buffers are asked for with cache mode 1, every other block with mode 0.
inline constexpr eCacheMode kRawCacheMode = eCacheMode::kPacked;
inline constexpr eCacheMode kPlainCacheMode = eCacheMode::kLegacy;

template <typename T>
constexpr T RoundUp(T value, std::type_identity_t<T> multiple) {
  return base::AlignUp(value, multiple);
}

/// Host-shared memory; a null address when there is no shared-memory service or the host refuses.
hal::Address SharedMalloc(size_t size, uint32_t tag, eCacheMode mode);
/// Ignores a null address.
void SharedFree(hal::Address block);
/// Frees blocks[first..end) and clears the entries.
void FreeSharedBuffers(hal::Address* blocks, size_t first, size_t end);

/// How many of a static pool's buffers its memory was laid over: all of them, or a count that the
/// host chose and that may be below the pool's room (the SIFR pools).
enum class Laid : uint8_t { kEveryBuffer, kHostCount };

/// Waits until every buffer of `pool` is back (no time limit, on a semaphore of the pool's), then
/// lays the static pool out over no memory: one plane of size 0 at `alignment`. A missing semaphore
/// stops the processor.
void EmptyStaticPool(CBufferPoolStatic* pool, size_t alignment, Laid laid = Laid::kEveryBuffer);

/// A new shared block for `count` buffers of `plane`, laid into the static pool; `old` goes once
/// the pool no longer refers to it. Null (and the pool and `old` untouched) when the host has no
/// memory.
hal::Address LayStaticPool(CBufferPool* pool, const vrn::PlaneFormat& plane, size_t count,
                           uint32_t tag, hal::Address old);
/// The same with a firmware-heap block, recorded in `memory` and `recorded` (its bytes).
void LayStaticPoolOnHeap(CBufferPool* pool, const vrn::PlaneFormat& plane, size_t count,
                         void*& memory, uint64_t& recorded);

/// Logs that a shared pool's buffer `index` of `size` bytes could not be had, in the pool's own
/// words, at the graph's debug level.
using AllocationFailureLog = void (*)(int debugLevel, long size, int index);

/// Adds buffers to the discrete pool until `count` reaches `wanted`; the first configures it. After
/// a failed allocation the pool takes no more buffers and the result is -1, else 0.
int FillDiscretePool(CBufferPoolDiscrete* pool, vrn::Geometry geometry,
                     const CBufferPool::Compression* compression, uint32_t tag,
                     hal::Address* buffers, uint64_t& count, size_t wanted, int debugLevel,
                     AllocationFailureLog logFailure);
/// Empties the pool (its next buffers get `none`), then frees its `count` buffers.
void ReleaseDiscretePool(CBufferPoolDiscrete* pool, vrn::Geometry none, hal::Address* buffers,
                         uint64_t& count);

/// A local raw buffer's one plane; with phase-detection data each line carries a side band.
struct RawPlan {
  vrn::PlaneFormat plane;
  bool sideBand;
  CBufferPool::Compression compression;
};
RawPlan PlanRaw(bool withPDData, uint64_t stride, uint64_t width, uint64_t lines);

/// The two planes of a colour back-end tile buffer and their compressed layout.
struct ClrBeTilePlan {
  std::array<vrn::PlaneFormat, 2> planes;
  CBufferPool::Compression compression;
  uint32_t lineBytes;  ///< R: bytes of a line of the input.
};
ClrBeTilePlan PlanClrBeTiles(uint32_t width, uint32_t lines, uint32_t format, uint32_t bits,
                             uint32_t tileLines);

/// The planes of one "SBSLow" (2) and one "SBSHigh" (4) buffer, from algorithm control's 5-level
/// and 2-level answers for the largest input.
struct MBNRPlan {
  std::array<vrn::PlaneFormat, 2> low;
  std::array<vrn::PlaneFormat, 4> high;
};
MBNRPlan PlanMBNR(const sMsMbnrM$ConfigInfo& fiveLevels, const sMsMbnrM$ConfigInfo& twoLevels);

/// The auxiliary scaler's pyramid: the scale-0 plane, and the Y and UV planes of `levels` (at
/// most 4) levels. Width or lines 0 plan the largest input, 4224 x 3184.
struct PyramidPlan {
  vrn::PlaneFormat scale0;
  std::array<vrn::PlaneFormat, 4> y;
  std::array<vrn::PlaneFormat, 4> uv;
  size_t levels;
};
PyramidPlan PlanPyramid(uint32_t width, uint32_t lines, uint32_t levels, uint32_t format,
                        bool withScale0);

/// Asks the host's memory cache for `size` bytes on `stream` as the graph's planning does: a
/// request when nothing is granted (after releasing a stream still marked active), an update when
/// more than the grant is needed. Without the system configurator or the back channel nothing is
/// asked. Answers the request's result, else `allocationResult`.
int RequestMCache(uint32_t stream, uint32_t size, int allocationResult);
/// Releases an active stream; with `clearStreamIds` its data-stream ids' registers first.
int ReleaseMCache(uint32_t stream, bool clearStreamIds);

}  // namespace imageflow_q8
