// Starting one channel. Consumers start before producers, so that data only flows once every
// filter downstream runs: the sink, the statistics side, the per-channel processing filters, the
// back end, algorithm control, the flows, the 3A side filters, and the capture filter last. The
// statistics, HITH and AFE memories are planned on the way. No step's result stops the start.
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "q6isp/service/ROIService/CROIService.h"

namespace {
/// Capture streaming modes that ChannelStart chooses in place of the caller's.
constexpr eStreamingMode kCaptureModeStatsViaAlgo = static_cast<eStreamingMode>(7);
constexpr eStreamingMode kCaptureModeForMode2 = static_cast<eStreamingMode>(4);
/// The graph streaming mode whose statistics are always computed by algorithm control.
constexpr uint32_t kStreamingModeStatsViaAlgo = 3;
}  // namespace

int CImageFlowQ8::ChannelStart(size_t ch, eStreamingMode mode) {
  sImageFlowChDescr& entry = chDescr[ch];
  ++startedChannelCount;
  if (CROIService::instance != nullptr) CROIService::instance->ResetROIByChannel(ch);
  if (!entry.generalProcessActive) (void)sink->ChannelStart(ch);

  KTraceMarker(KTRACE_EVENT_CH_FESTAT_START);
  StartStatistics(ch);
  KTraceMarker(KTRACE_EVENT_CH_FESTAT_STARTED);

  StartChannelProcessing(ch);
  KTraceMarker(KTRACE_EVENT_CH_AlgoCtrl_START);
  if (!mpAlgoControl->IsChannelStarted(ch)) (void)mpAlgoControl->ChannelStart(ch);
  (void)mpVideoFlow->ChannelStart(ch);
  if (mpStillFlow != nullptr) (void)mpStillFlow->ChannelStart(ch);
  KTraceMarker(KTRACE_EVENT_CH_AlogCtrl_STARTED);

  if (hNccProc != nullptr) (void)hNccProc->ChannelStart(ch);
  (void)AsFilter(entry.hLSC)->Start();
  (void)hPDAF->ChannelStart(ch);
  if (entry.hDepthHist != nullptr) {
    (void)entry.hDepthHist->Start();
    (void)entry.hDepthHist->EnableSet(true, true);
  }

  KTraceMarker(KTRACE_EVENT_CH_IC_START);
  const bool statsViaAlgo = entry.streamingMode == kStreamingModeStatsViaAlgo;
  const eStreamingMode captureMode = statsViaAlgo ? kCaptureModeStatsViaAlgo
                                     : mode == static_cast<eStreamingMode>(2) ? kCaptureModeForMode2
                                                                              : mode;
  const int result = entry.hIC->StreamingModeSet(ch, captureMode, true);
  (void)StatAlgoControlEnable(ch, statsViaAlgo ? true : entry.statAlgoEnable != 0);
  (void)entry.hIC->StreamingStart(ch);
  (void)entry.hIC->PostStreamingStart(ch);
  entry.channelStarted = 1;
  KTraceMarker(KTRACE_EVENT_CH_STARTED);
  return result;
}

/// Statistics memories, the focus filter, the channel's statistics filter, the AFE processing
/// filter with its sensor description, and the other rear channel's statistics in dual mode.
void CImageFlowQ8::StartStatistics(size_t ch) {
  sImageFlowChDescr& entry = chDescr[ch];
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  (void)ImageCaptureNonImageEnable(ch);
  (void)AFEBufferMalloc(ch);
  (void)StatsBufferMalloc(ch);
  (void)HITHBufferMalloc(ch);
  (void)entry.hAF->ChannelStart(ch);
  (void)q8.hFEStat->Start();
  if (q8.hAFEProc != nullptr) {
    PDAF::Sensor sensor{};
    (void)entry.hIC->PDAFInfoGet(ch, -1, &sensor);
    (void)q8.hAFEProc->ConfigSensorSet(sensor);
    (void)q8.hAFEProc->Start();
  }
  if (q8.dualStatEnabled) {
    const size_t other = OtherRearChannel(ch);
    (void)StatsBufferMalloc(other);
    (void)chDescrQ8[other].hFEStat->Start();
    if (q8.dualStatAF) (void)chDescr[other].hAF->ChannelStart(other);
  }
}

/// The channel's own processing filters, then the back end's channel starts; general processing
/// owns the frame history, depth and agent starts while it is active.
void CImageFlowQ8::StartChannelProcessing(size_t ch) {
  sImageFlowChDescr& entry = chDescr[ch];
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  (void)q8.hVisionRes->Start();
  if (q8.hBlurM != nullptr) (void)q8.hBlurM->Start();
  (void)entry.hDpc->Start();
  (void)AsFilter(entry.hGammaCurve)->Start();
  if (!entry.generalProcessActive) {
    (void)hChronel->ChannelStart(ch);
    (void)hPCEAlgoProc->ChannelStart(ch);
    (void)hPDEProc->ChannelStart(ch);
    if (hKeypoint != nullptr) (void)hKeypoint->ChannelStart(ch);
    if (hFDDcnProc != nullptr) (void)hFDDcnProc->ChannelStart(ch);
    if (hADDcnProc != nullptr) (void)hADDcnProc->ChannelStart(ch);
    if (hVioProc != nullptr) (void)hVioProc->ChannelStart(ch);
    (void)hUserAgent->ChannelStart(ch);
  }
  if (hAICamProc != nullptr) (void)hAICamProc->ChannelStart(ch);
}
