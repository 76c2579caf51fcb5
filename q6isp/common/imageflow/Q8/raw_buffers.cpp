// Local raw buffers: the capture filter writes raw frames into the graph's two common
// "CommonLocalRaw" pools (preview and still, shared by the rear channels) or into a channel's own
// "LocalRaw"/"StillLocalRaw"; split phase-detection data goes to "SplitPDLocal" when the host gave
// no buffers of its own. With phase-detection data a raw line carries a side-band area.
//
// A discrete pool is emptied before any of its memory is freed, so that no buffer the capture
// filter still holds points at freed memory; Configure waits for those.
#include "q6isp/common/imageflow/Q8/buffer_planning.h"
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "vrn/core/CLogger.h"

namespace {
// Raw frame buffers are sized by PlanRaw, taken from shared memory and offered to the capture
// filter through discrete pools. ImageCaptureLocalRawOutEnable picks the channel's own pool or a
// common one, has AllocateRawBuf lay it out and fill it where needed, and binds it to the filter;
// AllocateBufForSplitPD takes the same path for split data. The channel's rawWithPDData flag ties
// the steps together, since both the plan and the alignment used at release depend on it.
// ImageCaptureLocalRawOutDisable undoes the work, for the common pools only when no other started
// channel uses them.
constexpr char kLogSource[] = "./q6isp/common/imageflow/Q8/raw_buffers";

constexpr size_t kRawPoolPin = 1;
constexpr size_t kStillRawPoolPin = 3;
constexpr size_t kSplitPDPoolPin = 2;
constexpr size_t kSplitPDHostSlot = 9;

}  // namespace

using namespace imageflow_q8;

// May be called again on a pool that already has buffers: count, bufSize and bufs are updated in
// place for the caller. The pool is configured first, so that it has let go of the buffers that
// may be freed further down. The array behind bufs needs room for wanted entries.
void CImageFlowQ8::AllocateRawBuf(size_t ch, CBufferPoolDiscrete* pool, uint32_t& count,
                                  uint32_t& bufSize, uint32_t wanted, hal::Address* bufs,
                                  uint32_t stride, uint32_t width, uint32_t lines) {
  const RawPlan plan = PlanRaw(chDescrQ8[ch].buffers.rawWithPDData != 0, stride, width, lines);
  const vrn::Geometry geometry(&plan.plane, 1);
  if (plan.sideBand) {
    pool->Configure(geometry, plan.compression);
  } else {
    pool->Configure(geometry);
  }
  const size_t size = CBufferPoolDiscrete::BufferSizeGet(geometry);
  // One recorded size stands for the whole set, so a larger plan replaces every buffer. With count
  // at 0 the surplus test below cannot hold and the loop starts at index 0: with 4 held and 6
  // wanted all 6 are new, while a set that is large enough leaves only indices 4 and 5 to
  // allocate.
  if (bufSize < plan.plane.size) {
    FreeSharedBuffers(bufs, 0, count);
    count = 0;
    bufSize = static_cast<uint32_t>(plan.plane.size);
  }
  // Fewer wanted than held: the surplus goes, or it would be lost to the count.
  if (wanted < count) FreeSharedBuffers(bufs, wanted, count);
  // The tag follows the channel's pool choice and not the kind of data, so split phase-detection
  // buffers of a channel on the common pools are tagged LRAW too.
  const uint32_t tag =
      chDescrQ8[ch].localRawPool != RAW_POOL_COMMON_DUAL_PRIME ? Tag("SRAW") : Tag("LRAW");
  for (uint32_t i = count; i < wanted; ++i) {
    bufs[i] = SharedMalloc(size, tag, kRawCacheMode);
    VRN_ASSERT_TEXT(bufs[i], "rawBuf[i] != 0");
  }
  count = wanted;
  // Configuring has emptied the pool, so buffers that were kept must be added again along with the
  // new ones.
  for (uint32_t i = 0; i < count; ++i) pool->Add(bufs[i], 0);
}

// Host buffers take precedence: when their pool holds any, the call succeeds without allocating or
// binding anything.
int CImageFlowQ8::AllocateBufForSplitPD(size_t ch, uint32_t total, uint32_t packet,
                                        uint32_t count) {
  CBufferPool* const host = PoolOf(ch, FILTER_IC, kSplitPDHostSlot);
  if (host != nullptr && host->BufferInPoolGet() != 0) {
    const vrn::Geometry planes = host->GeometryGet();
    const vrn::PlaneFormat plane = planes.empty() ? vrn::PlaneFormat{} : planes[0];
    CLogger::Print(
        "%s AllocateBufForSplitPD ch %zu host buf %p {sz %ld, std %ld, algn %ld, blks %ld\n",
        NameGet(), ch, static_cast<const void*>(host), static_cast<long>(plane.size),
        static_cast<long>(plane.stride), static_cast<long>(plane.alignment),
        static_cast<long>(host->BufferTotGet()));
    return 0;
  }
  CLogger::Print("%s AllocateBufForSplitPD ch %zu total %zu pkt %zu\n", NameGet(), ch,
                 static_cast<size_t>(total), static_cast<size_t>(packet));
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  auto* pool = static_cast<CBufferPoolDiscrete*>(PoolOf(ch, FILTER_IC, kSplitPDPoolPin));
  // Rounds up so that a last partial packet gets a line of its own: 10000 bytes in packets of 4096
  // give (10000 + 4095) / 4096 = 3 lines. The test for 0 avoids a division by zero.
  const uint32_t lines = packet == 0 ? 0 : (total + packet - 1) / packet;
  AllocateRawBuf(ch, pool, q8.splitPDBufCount, q8.splitPDBufSize, count, q8.splitPDBuffer,
                 RoundUp<uint32_t>(packet, 16), packet, lines);
  return chDescr[ch].hIC->BindBufferPool(ch, 0, kSplitPDPoolPin, pool);
}

int CImageFlowQ8::ImageCaptureLocalRawOutEnable(size_t ch, uint32_t stride, uint32_t width,
                                                uint32_t lines, uint32_t count, bool withPD,
                                                bool still) {
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  // Stored before anything is allocated, because AllocateRawBuf reads the flag back from the
  // channel and does not get it as an argument.
  q8.rawWithPDData = withPD ? 1 : 0;
  const size_t pin = still ? kStillRawPoolPin : kRawPoolPin;
  if (chDescrQ8[ch].localRawPool != RAW_POOL_COMMON_DUAL_PRIME) {
    auto* pool = static_cast<CBufferPoolDiscrete*>(PoolOf(ch, FILTER_IC, pin));
    if (still) {
      AllocateRawBuf(ch, pool, q8.icStillRawBufCount, q8.icStillRawBufSize, count,
                     q8.icStillRawBufferOut, stride, width, lines);
    } else {
      AllocateRawBuf(ch, pool, q8.icRawBufCount, q8.icRawBufSize, count, q8.icRawBufferOut, stride,
                     width, lines);
    }
    return chDescr[ch].hIC->BindBufferPool(ch, 0, pin, pool);
  }

  const size_t i = still ? RAW_POOL_COMMON_DUAL_PRIME_STILL : RAW_POOL_COMMON_DUAL_PRIME;
  // Existing common buffers are shared as they are: the pool keeps the geometry it was given when
  // they were allocated, and count has no effect.
  if (commonRawBufCount[i] != 0) {
    // The common buffers serve every rear channel: a larger request is a host configuration
    // that they cannot hold, refused rather than fatal.
    if (PlanRaw(withPD, stride, width, lines).plane.size > commonRawBufSize[i]) {
      VRN_ERROR("%s", "bufferSize <= commonRawBufSize[localRawPool]");
      return -1;
    }
  } else {
    AllocateRawBuf(ch, commonRawPool[i], commonRawBufCount[i], commonRawBufSize[i], count,
                   commonRawBuffer[i], stride, width, lines);
  }
  return chDescr[ch].hIC->BindBufferPool(ch, 0, pin, commonRawPool[i]);
}

int CImageFlowQ8::ImageCaptureLocalRawOutDisable(size_t ch) {
  const size_t alignment =
      chDescrQ8[ch].buffers.rawWithPDData ? CImageFlow::rawCompAlignment : CImageFlow::rawAlignment;
  if (chDescrQ8[ch].localRawPool != RAW_POOL_COMMON_DUAL_PRIME) {
    ReleaseChannelRaw(ch, alignment);
    return 0;
  }
  const vrn::PlaneFormat none{.size = 0, .alignment = alignment, .stride = 0};
  const vrn::Geometry empty(&none, 1);
  // The channel being disabled is left out of the search, so it may still be marked as started
  // here. A single other user keeps both the preview and the still pool alive.
  for (size_t other = 0; other < kChannels; ++other) {
    if (other != ch && chDescr[other].channelStarted &&
        chDescrQ8[other].localRawPool == RAW_POOL_COMMON_DUAL_PRIME) {
      return 0;
    }
  }
  for (const size_t i : {RAW_POOL_COMMON_DUAL_PRIME, RAW_POOL_COMMON_DUAL_PRIME_STILL}) {
    commonRawPool[i]->Configure(empty);
    for (uint32_t b = 0; b < commonRawBufCount[i]; ++b) {
      if (i == RAW_POOL_COMMON_DUAL_PRIME) {
        VRN_ASSERT_TEXT(commonRawBuffer[i][b], "commonRawBuffer[RAW_POOL_COMMON_DUAL_PRIME][i]");
      } else {
        VRN_ASSERT_TEXT(commonRawBuffer[i][b],
                        "commonRawBuffer[RAW_POOL_COMMON_DUAL_PRIME_STILL][i]");
      }
    }
    FreeSharedBuffers(commonRawBuffer[i], 0, commonRawBufCount[i]);
    commonRawBufCount[i] = 0;
  }
  return 0;
}

// The raw and split pools are both emptied before the first free; the still pool then goes through
// the same two steps. Only the split pool may be absent.
void CImageFlowQ8::ReleaseChannelRaw(size_t ch, size_t alignment) {
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  const vrn::PlaneFormat none{.size = 0, .alignment = alignment, .stride = 0};
  const vrn::Geometry empty(&none, 1);
  CBufferPool** const pools = chDescr[ch].pool[FILTER_IC];
  static_cast<CBufferPoolDiscrete*>(pools[kRawPoolPin])->Configure(empty);
  if (pools[kSplitPDPoolPin] != nullptr) {
    static_cast<CBufferPoolDiscrete*>(pools[kSplitPDPoolPin])->Configure(empty);
  }
  for (uint32_t i = 0; i < q8.icRawBufCount; ++i) {
    VRN_ASSERT_TEXT(q8.icRawBufferOut[i], "chEntryVelmo->icRawBufferOut[i]");
    SharedFree(q8.icRawBufferOut[i]);
    q8.icRawBufferOut[i] = {};
  }
  q8.icRawBufCount = 0;
  // Every split phase-detection buffer goes with them, also those past the raw count.
  FreeSharedBuffers(q8.splitPDBuffer, 0, kImageFlowSplitPDBuffers);
  q8.splitPDBufCount = 0;

  static_cast<CBufferPoolDiscrete*>(pools[kStillRawPoolPin])->Configure(empty);
  for (uint32_t i = 0; i < q8.icStillRawBufCount; ++i) {
    VRN_ASSERT_TEXT(q8.icStillRawBufferOut[i], "chEntryVelmo->icStillRawBufferOut[i]");
    SharedFree(q8.icStillRawBufferOut[i]);
    q8.icStillRawBufferOut[i] = {};
  }
  q8.icStillRawBufCount = 0;
}

// Moves no buffers. The choice has to be made before the raw output is enabled and stay until it
// is disabled, because allocation and release each read it to decide which set of buffers they
// work on.
void CImageFlowQ8::LocalRawPoolSelect(size_t ch, eLocalRawPool pool) {
  chDescrQ8[ch].localRawPool = pool;
}
