// Cross connections between the two rear channels' flows (HDR statistics to the other unit, the
// other camera's white-balance statistics as a second input), the frame-history and face-network
// links, host-fed pools recorded in a channel's pool table, and pipes from outside the graph.
#include "q6isp/common/imageflow/Q8/graph_members.h"

namespace {
enum : eImageFlowConnectionType {
  kConnectionHDRToOther = 1,      ///< HDR statistics of ch go to the other channel's unit.
  kConnectionSecondAWBInput = 2,  ///< White balance of ch also takes the other camera's statistics.
};
constexpr size_t kHDRPin = 3;
constexpr size_t kNoPipePin = 4;  ///< The statistics filter's pin without a pipe.
constexpr size_t kAWBPin = 2;

/// Where BindDynamicBufferPool records a host-fed pool: the kind's slot, or none.
struct DynamicPoolSlot {
  uint32_t id;
  uint8_t kind;
  uint8_t slot;
};
constexpr DynamicPoolSlot kDynamicPools[] = {
    {1, FILTER_VIDEOFLOW, 0},  {2, FILTER_BEFDPROC, 0},   {4, FILTER_IC, 6},
    {5, FILTER_STILLFLOW, 18}, {5, FILTER_VIDEOFLOW, 18}, {6, FILTER_VIDEOFLOW, 3},
    {9, FILTER_VIDEOFLOW, 1},  {12, FILTER_PDEPROC, 0},   {13, FILTER_PDEPROC, 1},
    {14, FILTER_PDEPROC, 2},   {15, FILTER_PDEPROC, 3},   {16, FILTER_PDEPROC, 6},
    {17, FILTER_PDEPROC, 4},   {21, FILTER_VISRESIZE, 2}, {24, FILTER_VIO, 0},
    {26, FILTER_IC, 9},        {28, FILTER_PDEPROC, 9},
};
/// Ids that go to the still flow when there is one, else to the video flow (7, 19, 20), or only
/// to the still flow (22), and id 23's two places.
constexpr uint32_t kStillOrVideoIds[][2] = {{7, 2}, {19, 5}, {20, 4}};
constexpr uint32_t kStillOnlyId = 22;
constexpr uint8_t kStillOnlySlot = 25;
constexpr uint32_t kStillAndAFEId = 23;
constexpr uint32_t kIgnoredIds[] = {18, 25};
}  // namespace

int CImageFlowQ8::MakeFlowConnection(size_t ch, eImageFlowConnectionType type, bool viaAlgoControl,
                                     bool faceNetworkFromAlgo) {
  const size_t o = OtherRearChannel(ch);
  if (type == kConnectionHDRToOther) {
    (void)chDescrQ8[ch].hFEStat->BindOutput(kNoPipePin, nullptr);
    (void)chDescrQ8[o].hFEStat->BindOutput(kNoPipePin, PipeOf(ch, FILTER_FESTAT, kNoPipePin));
    (void)chDescrQ8[ch].hFEStat->BindOutput(kHDRPin, nullptr);
    (void)chDescrQ8[o].hFEStat->BindOutput(kHDRPin, PipeOf(ch, FILTER_FESTAT, kHDRPin));
  } else if (type == kConnectionSecondAWBInput) {
    if (chDescr[o].hAWB != nullptr) (void)chDescr[o].hAWB->BindInput(o, 0, 0, nullptr);
    if (chDescr[ch].hAWB != nullptr) {
      (void)chDescr[ch].hAWB->BindInput(ch, 0, 1, PipeOf(o, FILTER_FESTAT, kAWBPin));
    }
  }
  int result = mpAlgoControl->BindInput(ch, 1, 6, PipeOf(ch, FILTER_CHRONEL, 0));
  if (viaAlgoControl) result = MakeStatsConnection(ch, true);
  if (hFDDcnProc != nullptr) result = BindFaceNetworks(ch, faceNetworkFromAlgo);
  chDescrQ8[ch].flowConnectionType = type;
  return result;
}

/// The face network's inputs and outputs, the attention network behind it and the depth engine's
/// QVN input; answers the last bind's result.
int CImageFlowQ8::BindFaceNetworks(size_t ch, bool fromAlgo) {
  const bool attention = hADDcnProc != nullptr;
  // This generation has no QVN network, so the attention network's first output stays detached.
  constexpr bool kQvnNetwork = false;
  CPipe* const first =
      fromAlgo ? PipeOf(ch, FILTER_ALGOCONTROL, 16) : PipeOf(ch, FILTER_CHRONEL, 6);
  CPipe* const frame = attention ? PipeOf(ch, FILTER_FDDCN, 0) : nullptr;
  CPipe* const depth = attention ? PipeOf(ch, FILTER_FDDCN, 1) : nullptr;
  (void)hFDDcnProc->BindInput(ch, 0, 0, first);
  (void)hFDDcnProc->BindInput(ch, 0, 1, PipeOf(ch, FILTER_PDEPROC, 2));
  (void)hFDDcnProc->BindOutput(ch, 0, 0, frame);
  int result = hFDDcnProc->BindOutput(ch, 0, 1, depth);
  if (attention) {
    CPipe* const toExposure = PipeOf(ch, FILTER_ADDCN, 1);
    (void)hADDcnProc->BindInput(ch, 0, 0, PipeOf(ch, FILTER_FDDCN, 0));
    (void)hADDcnProc->BindInput(ch, 0, 1, PipeOf(ch, FILTER_FDDCN, 1));
    (void)hADDcnProc->BindOutput(ch, 0, 0, kQvnNetwork ? PipeOf(ch, FILTER_ADDCN, 0) : nullptr);
    (void)hADDcnProc->BindOutput(ch, 0, 1, toExposure);
    result = chDescr[ch].hAE->BindInput(ch, 0, 3, toExposure);
  }
  if (hPDEProc != nullptr) result = hPDEProc->BindInput(ch, 0, 2, PipeOf(ch, FILTER_QVNDCN, 0));
  return result;
}

int CImageFlowQ8::RestoreDefautFlowConnection(size_t ch, eImageFlowConnectionType type) {
  const size_t o = OtherRearChannel(ch);
  if (type == kConnectionSecondAWBInput) {
    int result = 0;
    if (chDescr[o].hAWB != nullptr) {
      result = chDescr[o].hAWB->BindInput(o, 0, 0, PipeOf(o, FILTER_FESTAT, kAWBPin));
    }
    if (chDescr[ch].hAWB != nullptr) {
      (void)chDescr[ch].hAWB->BindInput(ch, 0, 0, PipeOf(ch, FILTER_FESTAT, kAWBPin));
      result = chDescr[ch].hAWB->BindInput(ch, 0, 1, nullptr);
    }
    return result;
  }
  if (type == kConnectionHDRToOther) {
    (void)chDescrQ8[o].hFEStat->BindOutput(kNoPipePin, nullptr);
    (void)chDescrQ8[ch].hFEStat->BindOutput(kNoPipePin, PipeOf(ch, FILTER_FESTAT, kNoPipePin));
    (void)chDescrQ8[o].hFEStat->BindOutput(kHDRPin, nullptr);
    return chDescrQ8[ch].hFEStat->BindOutput(kHDRPin, PipeOf(ch, FILTER_FESTAT, kHDRPin));
  }
  return 0;
}

int CImageFlowQ8::BindDynamicBufferPool(size_t ch, CImageFlowDynamicPooID id, CBufferPool* pool) {
  const auto number = static_cast<uint32_t>(id);
  for (const uint32_t ignored : kIgnoredIds) {
    if (number == ignored) return 0;
  }
  bool stored = false;
  for (const DynamicPoolSlot& entry : kDynamicPools) {
    if (entry.id == number) {
      StorePool(ch, entry.kind, entry.slot, pool);
      stored = true;
    }
  }
  for (const auto& [stillOrVideoId, slot] : kStillOrVideoIds) {
    if (number == stillOrVideoId) {
      StorePool(ch, mpStillFlow != nullptr ? FILTER_STILLFLOW : FILTER_VIDEOFLOW, slot, pool);
      stored = true;
    }
  }
  if (number == kStillOnlyId) {
    if (mpStillFlow != nullptr) StorePool(ch, FILTER_STILLFLOW, kStillOnlySlot, pool);
    return 0;
  }
  if (number == kStillAndAFEId) {
    if (mpStillFlow != nullptr) StorePool(ch, FILTER_STILLFLOW, 26, pool);
    StorePool(ch, FILTER_AFEPROC, 1, pool);
    return 0;
  }
  if (stored) return 0;
  return CImageFlow::BindDynamicBufferPool(ch, id, pool);
}

/// Records a pool in a slot of the channel's table, when the kind's array exists.
void CImageFlowQ8::StorePool(size_t ch, size_t kind, size_t slot, CBufferPool* pool) {
  if (chDescr[ch].pool == nullptr || chDescr[ch].pool[kind] == nullptr) return;
  chDescr[ch].pool[kind][slot] = pool;
}

int CImageFlowQ8::BindInput(size_t ch, eCImageFlowInput input, CPipe* pipe) {
  switch (static_cast<uint32_t>(input)) {
    case 1:
    case 5:
      return 0;
    case 2:
      return hUserAgent->BindInput(ch, 0, 0, pipe);
    case 3:
      return hChronel->BindInput(ch, 0, 1, pipe);
    case 4:
      return hUserAgent->BindInput(ch, 0, 1, pipe);
    default:
      return CImageFlow::BindInput(ch, input, pipe);
  }
}
