// The per-start statistics memories of a channel: the statistics block behind "FEStatsAll", the
// HITH blocks behind the flows' "VFlowhithStat"/"SFlowhithStat" and the common AFE block behind
// "AFECommonPool". Each grows only. A block that replaces an older one is laid into the pool first,
// and the old one freed after: Configure waits until the filter has returned the old buffers, and
// a running statistics filter may hold some (ChannelStart calls these with it started).
#include <algorithm>

#include "q6isp/common/imageflow/Q8/buffer_planning.h"
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "q6isp/filters/FESTAT/fe_stat_records.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "./q6isp/common/imageflow/Q8/statistics_buffers";

constexpr size_t kStatsBuffers = 6;
constexpr size_t kHITHBuffers = 10;
constexpr size_t kHITHAlignment = 64;
constexpr size_t kAFEBuffers = 5;
constexpr size_t kStatsPoolSlot = 0;  ///< "FEStatsAll", CFESTAT_POOL_STATS.
constexpr size_t kHITHPoolSlot = 8;   ///< VFLOWQ8_BUFFER_POOL_HITH of either flow.
/// The context-switch configuration "any" (-1) of ConfigurationGet.
constexpr auto kAnyContext = static_cast<eContextSwitchConfiguration>(-1);
}  // namespace

using namespace imageflow_q8;

int CImageFlowQ8::StatsBufferMalloc(size_t ch) {
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  sCFEStatConfig config{};
  const int status = chDescrQ8[ch].hAlgoCtrlFEStat->ConfigGet(&config);
  const vrn::PlaneFormat plane{.size = config.size, .alignment = config.alignment, .stride = 0};
  const size_t block = CBufferPoolStatic::PoolSizeGet(kStatsBuffers, vrn::Geometry(&plane, 1));
  if (block <= q8.statsOutputBufferSize) return status;

  q8.statsOutputBuffer = LayStaticPool(PoolOf(ch, FILTER_FESTAT, kStatsPoolSlot), plane,
                                       kStatsBuffers, Tag("STAT"), q8.statsOutputBuffer);
  VRN_ASSERT_TEXT(q8.statsOutputBuffer, "chEntryVelmo->statsOutputBuffer != 0");
  q8.statsOutputBufferSize = block;
  return status;
}

int CImageFlowQ8::HITHBufferMalloc(size_t ch) {
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  uint32_t size = 0;
  (void)hAlgoCtrlNoiClrProc->HITHBufferSizeGet(ch, size);
  const vrn::PlaneFormat plane{.size = size, .alignment = kHITHAlignment, .stride = 0};
  const size_t block = CBufferPoolStatic::PoolSizeGet(kHITHBuffers, vrn::Geometry(&plane, 1));
  if (block <= q8.hithOutputBufferSize) return 0;

  LayStaticPoolOnHeap(PoolOf(ch, FILTER_VIDEOFLOW, kHITHPoolSlot), plane, kHITHBuffers,
                      q8.hithOutputBuffer, q8.hithOutputBufferSize);
  VRN_ASSERT_TEXT(q8.hithOutputBuffer != nullptr, "chEntryVelmo->hithOutputBuffer != 0");
  if (mpStillFlow != nullptr) {
    LayStaticPoolOnHeap(PoolOf(ch, FILTER_STILLFLOW, kHITHPoolSlot), plane, kHITHBuffers,
                        q8.hithOutputBufferStill, q8.hithOutputBufferStillSize);
    VRN_ASSERT_TEXT(q8.hithOutputBufferStill != nullptr, "chEntryVelmo->hithOutputBufferStill");
  }
  return 0;
}

int CImageFlowQ8::AFEBufferMalloc(size_t ch) {
  if (icAFEBufferMem) return 0;
  if (AFEBufferSizeOf(ch, ConfigurationIndexOf(ch)) == 0) return 0;

  uint64_t size = 0;
  for (size_t c = 0; c < kChannels; ++c) {
    if (chDescr[c].hIC != nullptr) size = std::max(size, AFEBufferSizeOf(c, 0));
  }
  if (size == 0) return 0;

  const vrn::PlaneFormat plane{.size = size, .alignment = CImageFlow::rawAlignment, .stride = 0};
  const size_t block = CBufferPoolStatic::PoolSizeGet(kAFEBuffers, vrn::Geometry(&plane, 1));
  icAFEBufferMem = SharedMalloc(block, Tag("AFE"), kPlainCacheMode);
  VRN_ASSERT_TEXT(icAFEBufferMem, "icAFEBufferMem != 0");
  (void)static_cast<CBufferPoolStatic*>(icAFEBufferPool)
      ->Configure(icAFEBufferMem, block, kAFEBuffers, vrn::Geometry(&plane, 1));
  return 0;
}

uint32_t CImageFlowQ8::ConfigurationIndexOf(size_t ch) {
  unsigned int index = 0;
  (void)chDescr[ch].hIC->ConfigurationCurrentGet(ch, &index);
  return index;
}

/// The AFE buffer size of one of the channel's sensor configurations, 0 when it cannot be had.
uint64_t CImageFlowQ8::AFEBufferSizeOf(size_t ch, uint32_t configuration) {
  sCICConfigurationGet answer{};
  if (chDescr[ch].hIC->ConfigurationGet(ch, configuration, &answer, kAnyContext) != 0) return 0;
  return answer.afeBufferSize;
}
