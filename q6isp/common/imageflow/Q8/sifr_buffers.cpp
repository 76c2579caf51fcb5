// The SIFR path's thumbnails (behind "FEPThumb", bound to the capture filter) and hue maps (behind
// "HueMap", bound to the frame history), per channel or, with the channel's common-HR flag, one
// common block each for the graph; and the VHDR registration buffers of a channel's vision resize.
// A block behind a pool is freed only after the pool has been emptied or laid over a new block.
#include <algorithm>

#include "q6isp/common/imageflow/Q8/buffer_planning.h"
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "vrn/core/CLogger.h"

namespace {
// AllocateBufForSifr sizes thumbnails and hue maps from the width and height it is given, lays a
// block behind each pool and binds the pools to their filters. The number of thumbnails is
// graph-wide and must have been set through ThumbnailBufCountSet beforehand. ReleaseBufForSifr
// frees the channel's own blocks at once, but the common ones only when no channel is started. The
// registration buffers are separate: they are discrete, and a request replaces them only if those
// held are too small.
constexpr char kLogSource[] = "./q6isp/common/imageflow/Q8/sifr_buffers";

constexpr size_t kSifrAlignment = 64;
constexpr size_t kThumbnailPoolPin = 8;
constexpr size_t kHueMapPoolPin = 2;
constexpr size_t kMinHueMaps = 8;
constexpr size_t kVHDRPoolSlot = 3;
}  // namespace

using namespace imageflow_q8;

int CImageFlowQ8::AllocateBufForSifr(size_t ch, uint32_t w, uint32_t h) {
  sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
  const uint64_t n = common.thumbnailBufCount;
  const bool useCommon = chDescr[ch].commonHRBuffer != 0;
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;

  // Two bytes per unit of width, rounded up to 64: a width of 100 gives 200 and so a stride of
  // 256. With a height of 75 the size is 2 × 75 × 256 = 38400 bytes. The 64-bit factors keep the
  // products from wrapping at 32 bits.
  const uint64_t thumbStride = RoundUp<uint64_t>(uint64_t{2} * w, 64);
  const vrn::PlaneFormat thumb{
      .size = 2 * uint64_t{h} * thumbStride, .alignment = kSifrAlignment, .stride = thumbStride};
  CBufferPool* thumbPool = nullptr;
  if (useCommon) {
    thumbPool = buffPools[BUFFPOOL_THUMBNAIL];
    // The first caller fixes the size of the common block; later channels share it whatever their
    // width and height.
    if (!common.thumbnailBuffer) {
      common.thumbnailBuffer = LayStaticPool(thumbPool, thumb, n, Tag("HRTN"), {});
      VRN_ASSERT_TEXT(common.thumbnailBuffer, "descrCommon->thumbnailBuffer != 0");
    }
  } else {
    thumbPool = PoolOf(ch, FILTER_IC, kThumbnailPoolPin);
    // The channel's present block is passed along to be replaced, so a repeated call can change
    // the size.
    q8.thumbnailBuffer = LayStaticPool(thumbPool, thumb, n, Tag("HRTN"), q8.thumbnailBuffer);
    VRN_ASSERT_TEXT(q8.thumbnailBuffer, "chEntryQ8->thumbnailBuffer != 0");
  }
  (void)chDescr[ch].hIC->BindBufferPool(ch, 0, kThumbnailPoolPin, thumbPool);

  // For the same 100 by 75, 12 × 100 = 1200 rounds up to a stride of 1216, and 75 >> 2 leaves 18
  // lines: 21888 bytes.
  const uint64_t hueStride = RoundUp<uint64_t>(uint64_t{12} * w, 64);
  const vrn::PlaneFormat hue{
      .size = hueStride * (h >> 2), .alignment = kSifrAlignment, .stride = hueStride};
  // At least 8 hue maps are laid even if fewer thumbnails are set: 4 gives 8, 12 stays 12.
  const uint64_t hueCount = std::max<uint64_t>(n, kMinHueMaps);
  CBufferPool* huePool = PoolOf(ch, FILTER_CHRONEL, kHueMapPoolPin);
  // Without a common hue map pool, a channel with the common flag falls back to its own pool and
  // block.
  if (useCommon && buffPools[BUFFPOOL_HUEMAP] != nullptr) {
    huePool = buffPools[BUFFPOOL_HUEMAP];
    if (!common.hueMapBuffer) {
      common.hueMapBuffer = LayStaticPool(huePool, hue, hueCount, Tag("HRHM"), {});
      VRN_ASSERT_TEXT(common.hueMapBuffer, "descrCommon->hueMapBuffer");
    }
  } else {
    q8.hueMapBuffer = LayStaticPool(huePool, hue, hueCount, Tag("HRHM"), q8.hueMapBuffer);
    VRN_ASSERT_TEXT(q8.hueMapBuffer, "chEntryQ8->hueMapBuffer != 0");
  }
  return hChronel->BindBufferPool(ch, 0, kHueMapPoolPin, huePool);
}

void CImageFlowQ8::ReleaseBufForSifr(size_t ch) {
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
  if (q8.thumbnailBuffer) {
    EmptyStaticPool(static_cast<CBufferPoolStatic*>(PoolOf(ch, FILTER_IC, kThumbnailPoolPin)),
                    kSifrAlignment, Laid::kHostCount);
    SharedFree(q8.thumbnailBuffer);
    q8.thumbnailBuffer = {};
  }
  if (q8.hueMapBuffer) {
    EmptyStaticPool(static_cast<CBufferPoolStatic*>(PoolOf(ch, FILTER_CHRONEL, kHueMapPoolPin)),
                    kSifrAlignment, Laid::kHostCount);
    SharedFree(q8.hueMapBuffer);
    q8.hueMapBuffer = {};
  }
  // The channel being released counts here as well, so its channelStarted must already be cleared
  // for the common blocks to be freed.
  for (size_t other = 0; other < kChannels; ++other) {
    if (chDescr[other].channelStarted) return;
  }
  // The common pools are emptied before their blocks go, as the channels' are.
  if (common.thumbnailBuffer) {
    EmptyStaticPool(static_cast<CBufferPoolStatic*>(buffPools[BUFFPOOL_THUMBNAIL]), kSifrAlignment,
                    Laid::kHostCount);
    SharedFree(common.thumbnailBuffer);
    common.thumbnailBuffer = {};
  }
  if (common.hueMapBuffer) {
    EmptyStaticPool(static_cast<CBufferPoolStatic*>(buffPools[BUFFPOOL_HUEMAP]), kSifrAlignment,
                    Laid::kHostCount);
    SharedFree(common.hueMapBuffer);
    common.hueMapBuffer = {};
  }
}

// The count applies to all channels and takes effect when blocks are next laid; existing ones are
// not resized.
void CImageFlowQ8::ThumbnailBufCountSet(size_t /*ch*/, uint32_t count) {
  descrCommon->buffers.thumbnailBufCount = count;
}

int CImageFlowQ8::RequestVHDRRegistrationBuffers(size_t ch, uint32_t w, uint32_t h) {
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  auto* pool = static_cast<CBufferPoolDiscrete*>(PoolOf(ch, FILTER_VISRESIZE, kVHDRPoolSlot));
  const uint64_t stride = RoundUp<uint64_t>(uint64_t{2} * w, 64);
  // Lines are rounded up to 16: 1920 by 1080 gives 3840 × 1088 = 4177920 bytes.
  const vrn::PlaneFormat plane{
      .size = stride * RoundUp<uint64_t>(h, 16), .alignment = 64, .stride = stride};
  const vrn::Geometry configured = pool->GeometryGet();
  // Buffers are dropped when the pool has no geometry or its planes are smaller than needed.
  // Larger ones stay and are offered again under the new plane format.
  if (q8.vhdrRegBufCount != 0 && (configured.empty() || configured[0].size < plane.size)) {
    (void)ReleaseVHDRRegistrationBuffers(ch);
  }
  return FillDiscretePool(pool, vrn::Geometry(&plane, 1), nullptr, Tag("VREG"), q8.vhdrRegBuffer,
                          q8.vhdrRegBufCount, kImageFlowVHDRRegBuffers, DbgLevelGet(),
                          [](int level, long size, int index) {
                            VRN_LOG_AT(level, vrn::kErrorLevel, vrn::prefix::kError,
                                       "Shared Malloc failed for vHDR Reg buf: mallocSize=%ld, "
                                       "%dth buffer",
                                       size, index);
                          });
}

int CImageFlowQ8::ReleaseVHDRRegistrationBuffers(size_t ch) {
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  const vrn::PlaneFormat none{};
  ReleaseDiscretePool(
      static_cast<CBufferPoolDiscrete*>(PoolOf(ch, FILTER_VISRESIZE, kVHDRPoolSlot)),
      vrn::Geometry(&none, 1), q8.vhdrRegBuffer, q8.vhdrRegBufCount);
  return 0;
}
