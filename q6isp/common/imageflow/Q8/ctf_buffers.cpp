// The temporal filter's reference frames: two per channel in a pool "CTFRef" of the channel's own,
// or, shared, up to four in one common "CTFRef" pool that every sharing channel's video flow draws
// from (slot VFLOWQ8_BUFFER_POOL_CTF). A shared request must fit the recorded size and stride.
// A request the host's memory cannot hold is refused, not fatal: what it took is given back and
// the caller turns the filter start down.
#include "q6isp/common/imageflow/Q8/buffer_planning.h"
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/os.h"

namespace {
constexpr char kLogSource[] = "./q6isp/common/imageflow/Q8/ctf_buffers";

constexpr size_t kCTFAlignment = 64;
constexpr size_t kSharedCTFPoolBuffers = 4;
constexpr size_t kChannelCTFPoolBuffers = 2;
constexpr size_t kCTFPoolSlot = 11;  ///< VFLOWQ8_BUFFER_POOL_CTF of the video flow.
}  // namespace

using namespace imageflow_q8;

hal::Address CImageFlowQ8::CTFBufferMalloc(size_t ch, uint32_t bufferSize, uint32_t bufferStride,
                                           bool shared) {
  uint64_t size = bufferSize;
  uint64_t stride = bufferStride;
  sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
  if (shared && common.ctfBufCount != 0) {
    // The shared buffers serve every sharing channel: a larger request is a host configuration
    // they cannot hold, refused (no reference buffer) rather than fatal.
    if (common.ctfBufSize < size) {
      VRN_ERROR("%s", "descrCommon->ctfBufSize >= bufferSize");
      return {};
    }
    if (common.ctfBufStride < stride) {
      VRN_ERROR("%s", "descrCommon->ctfBufStride >= stride");
      return {};
    }
    size = common.ctfBufSize;
    stride = common.ctfBufStride;
  } else {
    common.ctfBufSize = size;
    common.ctfBufStride = stride;
  }
  return shared ? SharedCTFBufferMalloc(ch, size, stride)
                : ChannelCTFBufferMalloc(ch, size, stride);
}

hal::Address CImageFlowQ8::SharedCTFBufferMalloc(size_t ch, uint64_t size, uint64_t stride) {
  const vrn::PlaneFormat planes[2] = {{.size = size, .alignment = kCTFAlignment, .stride = stride},
                                      {.size = size, .alignment = kCTFAlignment, .stride = stride}};
  const vrn::Geometry geometry(planes, 2);
  sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
  ctfShared = 1;
  ctfChannelMask |= uint64_t{1} << ch;
  if (buffPools[Q8BUFFPOOL_CTF] == nullptr) {
    buffPools[Q8BUFFPOOL_CTF] =
        new CBufferPoolDiscrete("CTFRef", this, kSharedCTFPoolBuffers, geometry);
    VRN_ASSERT_TEXT(buffPools[Q8BUFFPOOL_CTF] != nullptr, "buffPools[Q8BUFFPOOL_CTF]");
  }
  auto* pool = static_cast<CBufferPoolDiscrete*>(buffPools[Q8BUFFPOOL_CTF]);
  if (common.ctfBufCount == 0) pool->Configure(geometry);
  BindCTFPool(ch, pool);
  if (common.ctfBufCount == kImageFlowCTFSharedBuffers) return common.ctfBuffer[0];

  const size_t bytes = CBufferPoolDiscrete::BufferSizeGet(geometry);
  hal::Address last{};
  for (int k = 0; k < 2 && common.ctfBufCount < kImageFlowCTFSharedBuffers; ++k) {
    last = SharedMalloc(bytes, Tag("TFRE"), kPlainCacheMode);
    if (!last) return CTFReferenceUnavailable(ch);
    common.ctfBuffer[common.ctfBufCount++] = last;
    pool->Add(last, 0);
  }
  return last;
}

hal::Address CImageFlowQ8::ChannelCTFBufferMalloc(size_t ch, uint64_t size, uint64_t stride) {
  const vrn::PlaneFormat planes[2] = {{.size = size, .alignment = kCTFAlignment, .stride = stride},
                                      {.size = size, .alignment = kCTFAlignment, .stride = stride}};
  const vrn::Geometry geometry(planes, 2);
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  ctfShared = 0;
  CBufferPool*& slot = chDescr[ch].pool[FILTER_VIDEOFLOW][kCTFPoolSlot];
  auto* pool = new CBufferPoolDiscrete("CTFRef", this, kChannelCTFPoolBuffers, geometry);
  slot = pool;
  VRN_ASSERT_TEXT(slot != nullptr, "chEntry->pool[FILTER_VIDEOFLOW][VFLOWQ8_BUFFER_POOL_CTF] != 0");
  BindCTFPool(ch, pool);
  pool->Configure(geometry);
  const size_t bytes = CBufferPoolDiscrete::BufferSizeGet(geometry);
  q8.ctfRefBufSize = bytes;
  for (hal::Address& buffer : q8.ctfRefBuffer) {
    buffer = SharedMalloc(bytes, Tag("TFRE"), kPlainCacheMode);
    if (!buffer) return ChannelCTFReferenceUnavailable(ch);
    pool->Add(buffer, 0);
  }
  return q8.ctfRefBuffer[kImageFlowCTFRefBuffers - 1];
}

/// The shared buffers could not all be had: the condition is logged, and the channel lets go of
/// its part of the pool as a filter stop would; the last sharer's frees what this request took.
hal::Address CImageFlowQ8::CTFReferenceUnavailable(size_t ch) {
  VRN_ERROR("%s", "pRefBuf");
  (void)CTFBufferFree(ch);
  return {};
}

/// The channel's own pool never filled, so there is nothing to wait for: it is emptied, its
/// buffers go back to the host, and the channel lets go of it.
hal::Address CImageFlowQ8::ChannelCTFReferenceUnavailable(size_t ch) {
  VRN_ERROR("%s", "pRefBuf");
  CBufferPool*& slot = chDescr[ch].pool[FILTER_VIDEOFLOW][kCTFPoolSlot];
  const vrn::PlaneFormat none[2]{};
  static_cast<CBufferPoolDiscrete*>(slot)->Configure(vrn::Geometry(none, 2));
  for (hal::Address& buffer : chDescrQ8[ch].buffers.ctfRefBuffer) {
    SharedFree(buffer);
    buffer = {};
  }
  (void)mpVideoFlow->BindBufferPool(ch, 0, kCTFPoolSlot, nullptr);
  delete slot;
  slot = nullptr;
  return {};
}

void CImageFlowQ8::BindCTFPool(size_t ch, CBufferPool* pool) {
  chDescr[ch].pool[FILTER_VIDEOFLOW][kCTFPoolSlot] = pool;
  (void)mpVideoFlow->BindBufferPool(ch, 0, kCTFPoolSlot, pool);
}

int CImageFlowQ8::CTFBufferFree(size_t ch) {
  if (ctfShared) {
    sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
    ctfChannelMask &= ~(uint64_t{1} << ch);
    if (ctfChannelMask != 0 || common.ctfBufCount == 0) return 0;
    // The flow lets go of the pool before it is deleted; deleting it waits for its buffers, and
    // their memory goes after.
    chDescr[ch].pool[FILTER_VIDEOFLOW][kCTFPoolSlot] = nullptr;
    const int result = mpVideoFlow->BindBufferPool(ch, 0, kCTFPoolSlot, nullptr);
    delete buffPools[Q8BUFFPOOL_CTF];
    buffPools[Q8BUFFPOOL_CTF] = nullptr;
    for (size_t i = 0; i < common.ctfBufCount; ++i) {
      SharedFree(common.ctfBuffer[i]);
      common.ctfBuffer[i] = {};
    }
    common.ctfBufCount = 0;
    return result;
  }

  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  CBufferPool*& slot = chDescr[ch].pool[FILTER_VIDEOFLOW][kCTFPoolSlot];
  const os::Semaphore sema = os::AcquireSemaphore();
  VRN_ASSERT_TEXT(sema != 0, "sema != (SEMA)0");
  if (q8.ctfRefBuffer[0] && slot != nullptr) {
    (void)slot->WaitUntilFull(sema, os::kForever);
    const vrn::PlaneFormat none[2]{};
    static_cast<CBufferPoolDiscrete*>(slot)->Configure(vrn::Geometry(none, 2));
    for (hal::Address& buffer : q8.ctfRefBuffer) {
      SharedFree(buffer);
      buffer = {};
    }
  }
  os::ReturnSemaphore(sema);
  const int result = mpVideoFlow->BindBufferPool(ch, 0, kCTFPoolSlot, nullptr);
  delete slot;
  slot = nullptr;
  return result;
}
