// Starting and stopping every filter task of the graph, and what goes with the graph's stop: the
// colour back-end tiles and the resource manager's session. The two lists are not mirror images:
// the lens controller is started here and never stopped, and "AFDualPrime" is stopped and never
// started; the focus filter runs from its construction.
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"

namespace {
template <typename Filter>
void StartIfPresent(Filter* filter) {
  if (filter != nullptr) (void)filter->Start();
}
template <typename Filter>
void StopIfPresent(Filter* filter) {
  if (filter != nullptr) (void)filter->Stop();
}
}  // namespace

int CImageFlowQ8::Start() {
  for (size_t ch = 0; ch < ChannelCountGet(); ++ch) (void)CaptureFilterOf(chDescr[ch].hIC)->Start();
  (void)hAEBCAM->Start();
  (void)hAEFCAMRGB->Start();
  (void)hAEFCAMIR->Start();
  (void)hAWBFCAMRGB->Start();
  (void)hAWBBCAM->Start();
  (void)sink->Start();
  (void)hPDAF->Start();
  (void)mpAlgoControl->Start();
  (void)mpVideoFlow->Start();
  StartIfPresent(mpStillFlow);
  (void)hChronel->Start();
  (void)hPCEAlgoProc->Start();
  (void)hPDEProc->Start();
  StartIfPresent(hKeypoint);
  StartIfPresent(hFDDcnProc);
  StartIfPresent(hADDcnProc);
  StartIfPresent(hAICamProc);
  StartIfPresent(hVioProc);
  (void)hUserAgent->Start();
  StartIfPresent(hLensController);
  StartIfPresent(hNccProc);
  return 0;
}

int CImageFlowQ8::Stop() {
  for (size_t ch = 0; ch < ChannelCountGet(); ++ch) (void)CaptureFilterOf(chDescr[ch].hIC)->Stop();
  (void)hAEBCAM->Stop();
  (void)hAEFCAMRGB->Stop();
  (void)hAEFCAMIR->Stop();
  (void)hAWBBCAM->Stop();
  (void)hAWBFCAMRGB->Stop();
  (void)hAFDualPrime->Stop();
  (void)mpVideoFlow->Stop();
  StopIfPresent(mpStillFlow);
  (void)mpAlgoControl->Stop();
  (void)hPDAF->Stop();
  (void)sink->Stop();
  (void)hChronel->Stop();
  (void)hPDEProc->Stop();
  (void)hPCEAlgoProc->Stop();
  StopIfPresent(hKeypoint);
  StopIfPresent(hFDDcnProc);
  StopIfPresent(hADDcnProc);
  StopIfPresent(hAICamProc);
  StopIfPresent(hVioProc);
  StopIfPresent(hNccProc);
  (void)hUserAgent->Stop();
  if (clrBeTileChannelMask != 0 && descrCommon != nullptr &&
      descrCommon->buffers.clrBeTileBufCount != 0) {
    clrBeTileChannelMask = 0;
    (void)ReleaseClrBeTileBuffers();
  }
  if (CIspRTResourceManager::instance != nullptr) {
    (void)CIspRTResourceManager::instance->DestroySession(nullptr);
  }
  return 0;
}
