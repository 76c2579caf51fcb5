// Stopping one channel: the capture first, then every filter that it fed, in the order the data
// left them; then the channel's memories, and the graph-wide ones when the last user goes. Only a
// started channel is stopped: the controller stops a channel and its tear-down stops it again, and
// a second stop must neither count down the other channels' starts nor touch filters that now run
// for them alone.
#include <algorithm>

#include "base/arithmetic.h"
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "q6isp/service/ProcWindowService/CProcWindowService.h"
#include "vrn/os/os.h"

namespace {
/// Every channel stop waits this long, unless it waits without limit.
constexpr int kStopTimeoutMs = 1500;
/// The capture stop waits at least four frame times.
constexpr float kCaptureStopFrames = 4.0F;
}  // namespace

int CImageFlowQ8::ChannelStop(size_t ch) {
  sImageFlowChDescr& entry = chDescr[ch];
  if (startedChannelCount == 0 || !entry.channelStarted) return 0;
  --startedChannelCount;

  (void)entry.hIC->CaptureStop(ch, CaptureStopTimeoutMs(ch));
  (void)mpAlgoControl->FDSuspend(true);
  StopStatisticsSide(ch);
  StopBackEnd(ch);
  ReleaseChannelMemories(ch);
  (void)mpAlgoControl->FDSuspend(false);
  entry.channelStarted = 0;
  if (CProcWindowService::instance != nullptr) CProcWindowService::instance->FlushData(ch);
  ReleaseGraphMemoriesAfterStop(ch);
  ReleaseBufForSifr(ch);
  (void)ReleaseVHDRRegistrationBuffers(ch);
  return 0;
}

/// max(⌊frame time ÷ 1000 × 4⌋, 1500) ms, the frame time in µs as a 32-bit float.
uint32_t CImageFlowQ8::CaptureStopTimeoutMs(size_t ch) {
  CImageSensor* const sensor = chDescr[ch].hIC->ImageSensorGet();
  const float frameTime = sensor != nullptr ? sensor->FrameTimeGet() : 0.0F;
  const auto frames = base::SaturateCast<uint32_t>(frameTime / 1000.0F * kCaptureStopFrames);
  return std::max<uint32_t>(frames, kStopTimeoutMs);
}

/// The 3A side of the channel, its processing filters and its statistics filters.
void CImageFlowQ8::StopStatisticsSide(size_t ch) {
  sImageFlowChDescr& entry = chDescr[ch];
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  const os::Timeout timeout = os::Milliseconds(kStopTimeoutMs);
  if (entry.hDepthHist != nullptr) (void)entry.hDepthHist->Stop();
  (void)hPDAF->ChannelStop(ch, timeout);
  (void)AsFilter(entry.hLSC)->Stop();
  (void)entry.hAE->ChannelStop(ch, timeout);
  if (entry.hAWB != nullptr) (void)entry.hAWB->ChannelStop(ch, timeout);
  (void)entry.hAF->ChannelStop(ch, timeout);
  (void)AsFilter(entry.hGammaCurve)->Stop();
  (void)entry.hDpc->Stop();
  (void)entry.hLTM->Stop();
  (void)entry.hLTM->DeInit();
  (void)q8.hFEStat->Stop();
  if (q8.hAFEProc != nullptr) (void)q8.hAFEProc->Stop();
  if (q8.dualStatEnabled) {
    const size_t other = OtherRearChannel(ch);
    (void)chDescrQ8[other].hFEStat->Stop();
    if (q8.dualStatAF) (void)chDescr[other].hAF->ChannelStop(other, os::kForever);
  }
  (void)q8.hVisionRes->Stop();
  if (q8.hBlurM != nullptr) (void)q8.hBlurM->Stop();
}

/// Frame history, algorithm control, the flows, the networks and, unless general processing owns
/// them, the depth engine, the agents and the sink.
void CImageFlowQ8::StopBackEnd(size_t ch) {
  const sImageFlowChDescr& entry = chDescr[ch];
  const os::Timeout timeout = os::Milliseconds(kStopTimeoutMs);
  (void)hChronel->FlushCapturedFrames(ch);
  if (entry.generalProcessActive) {
    (void)hChronel->FlushMasterSlaveSyncFrames(ch);
    (void)hChronel->CmdReleaseInternalBuffers(ch);
  } else {
    (void)hChronel->ChannelStop(ch, timeout);
  }
  (void)mpAlgoControl->ChannelStop(ch, timeout);
  (void)mpVideoFlow->ChannelStop(ch, timeout);
  if (mpStillFlow != nullptr) (void)mpStillFlow->ChannelStop(ch, timeout);
  if (hFDDcnProc != nullptr) (void)hFDDcnProc->ChannelStop(ch, timeout);
  if (hADDcnProc != nullptr) (void)hADDcnProc->ChannelStop(ch, timeout);
  if (hAICamProc != nullptr) (void)hAICamProc->ChannelStop(ch, timeout);
  if (hNccProc != nullptr) (void)hNccProc->ChannelStop(ch, timeout);
  if (!entry.generalProcessActive) {
    (void)hPDEProc->ChannelStop(ch, timeout);
    (void)hPCEAlgoProc->ChannelStop(ch, timeout);
    if (hVioProc != nullptr) (void)hVioProc->ChannelStop(ch, timeout);
    (void)hUserAgent->ChannelStop(ch, timeout);
    (void)sink->ChannelStop(ch);
  }
}

void CImageFlowQ8::ReleaseChannelMemories(size_t ch) {
  (void)HITHBufferFree(ch);
  (void)StatsBufferFree(ch);
  if (chDescrQ8[ch].dualStatEnabled) (void)StatsBufferFree(OtherRearChannel(ch));
  (void)ImageCaptureNonImageDisable(ch);
  (void)AFEBufferFree(ch);
}

/// MBNR and pyramid go with the last started channel, the tiles with the last channel that asked
/// for them.
void CImageFlowQ8::ReleaseGraphMemoriesAfterStop(size_t ch) {
  const sImageFlowCommonBuffersQ8& common = descrCommon->buffers;
  if (startedChannelCount == 0) {
    if (common.sbsLowBufCount != 0 || common.sbsHighBufCount != 0) {
      (void)ReleaseMBNRBuffers();
    }
    if (common.pyrYBufCount != 0 || common.pyrUVBufCount != 0 || common.pyrScale0BufCount != 0) {
      (void)ReleaseAuxsclPYRBuffers();
    }
  }
  clrBeTileChannelMask &= ~(uint64_t{1} << ch);
  if (clrBeTileChannelMask == 0 && common.clrBeTileBufCount != 0) {
    (void)ReleaseClrBeTileBuffers();
  }
}
