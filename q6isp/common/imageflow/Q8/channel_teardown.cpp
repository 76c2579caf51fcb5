// Tearing a channel down: ChannelSetup undone. The channel is stopped, its statistics memories go,
// the graph-wide pools it only references leave its tables, and every pipe and pool that its
// set-up made is deleted, kind by kind; the common tear-down and the tables follow. The channel's
// filters stay until DeInit. A pool's memory is freed only once the pool holds all its buffers
// again and no longer refers to it.
#include <initializer_list>

#include "q6isp/common/imageflow/Q8/buffer_planning.h"
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/filters/FESTAT/fe_stat_records.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/heap.h"

namespace {

/// A graph-wide pool that the set-up entered into a channel's table: the kind and its slots.
struct SharedPoolSlots {
  size_t kind;
  std::initializer_list<size_t> slots;
};

constexpr size_t kStatsPoolSlot = 0;  ///< "FEStatsAll".
constexpr size_t kHITHPoolSlot = 8;   ///< "VFlowhithStat" / "SFlowhithStat".
constexpr size_t kHITHAlignment = 64;
}  // namespace

using namespace imageflow_q8;

int CImageFlowQ8::ChannelTearDown(size_t ch) {
  (void)ChannelStop(ch);
  // The AFE stage gives back the frames that no interrupt will finish now that the stream has
  // ended, before the pools that lent their metadata buffers go.
  if (chDescrQ8[ch].hAFEProc != nullptr) (void)chDescrQ8[ch].hAFEProc->TearDown();
  --CImageFlow::channelSetupCnt;
  ForgetSharedPools(ch);
  (void)ImageCaptureLocalRawOutDisable(ch);
  (void)HITHBufferFree(ch);
  (void)StatsBufferFree(ch);
  if (chDescrQ8[ch].dualStatEnabled) (void)StatsBufferFree(OtherRearChannel(ch));
  (void)ImageCaptureNonImageDisable(ch);
  (void)AFEBufferFree(ch);
  DeleteChannelObjects(ch);
  (void)ChannelTearDownCommon(ch);
  FreeChannelTables(ch);
  return 0;
}

void CImageFlowQ8::ForgetSharedPools(size_t ch) {
  static constexpr auto kShared = {
      SharedPoolSlots{FILTER_CHRONEL, {1}},
      SharedPoolSlots{FILTER_ALGOCONTROL, {0, 1, 3, 4}},
      SharedPoolSlots{FILTER_VIDEOFLOW, {6, 10, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 27}},
      SharedPoolSlots{FILTER_STILLFLOW, {6, 10, 14, 15, 16, 17, 19, 20, 21, 22, 23, 24, 27}},
      SharedPoolSlots{FILTER_VISRESIZE, {0}},
      SharedPoolSlots{FILTER_PDEPROC, {7, 8, 10, 11}},
      SharedPoolSlots{FILTER_AFEPROC, {0}},
  };
  CBufferPool*** const pools = chDescr[ch].pool;
  for (const SharedPoolSlots& entry : kShared) {
    if (pools[entry.kind] == nullptr) continue;
    for (const size_t slot : entry.slots) pools[entry.kind][slot] = nullptr;
  }
}

int CImageFlowQ8::HITHBufferFree(size_t ch) {
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  if (q8.hithOutputBuffer != nullptr) {
    EmptyStaticPool(static_cast<CBufferPoolStatic*>(PoolOf(ch, FILTER_VIDEOFLOW, kHITHPoolSlot)),
                    kHITHAlignment);
    _vrnFree(q8.hithOutputBuffer);
    q8.hithOutputBuffer = nullptr;
    q8.hithOutputBufferSize = 0;
  }
  if (q8.hithOutputBufferStill != nullptr) {
    EmptyStaticPool(static_cast<CBufferPoolStatic*>(PoolOf(ch, FILTER_STILLFLOW, kHITHPoolSlot)),
                    kHITHAlignment);
    _vrnFree(q8.hithOutputBufferStill);
    q8.hithOutputBufferStill = nullptr;
    q8.hithOutputBufferStillSize = 0;
  }
  return 0;
}

int CImageFlowQ8::StatsBufferFree(size_t ch) {
  sImageFlowChBuffersQ8& q8 = chDescrQ8[ch].buffers;
  if (!q8.statsOutputBuffer) return 0;
  sCFEStatConfig config{};
  const int status = chDescrQ8[ch].hFEStat->ConfigGet(&config);
  EmptyStaticPool(static_cast<CBufferPoolStatic*>(PoolOf(ch, FILTER_FESTAT, kStatsPoolSlot)),
                  config.alignment);
  SharedFree(q8.statsOutputBuffer);
  q8.statsOutputBuffer = {};
  q8.statsOutputBufferSize = 0;
  return status;
}

int CImageFlowQ8::AFEBufferFree(size_t ch) {
  if (!icAFEBufferMem) return 0;
  for (size_t other = 0; other < kChannels; ++other) {
    if (other != ch && chDescr[other].channelStarted) return 0;
  }
  EmptyStaticPool(static_cast<CBufferPoolStatic*>(icAFEBufferPool), CImageFlow::rawAlignment);
  SharedFree(icAFEBufferMem);
  icAFEBufferMem = {};
  return 0;
}
