// The channel's tone-curve, local tone-mapping and defect-pixel filters, the depth-engine and
// key-point links to algorithm control, the visual-inertial filter and the AI camera.
#include "q6isp/common/imageflow/Q8/graph_members.h"

namespace {
/// Channels whose visual-inertial enable the Vio filter keeps.
constexpr size_t kVioChannels = 8;
constexpr size_t kVFlowVioPin = 5;
}  // namespace

int CImageFlowQ8::BindToneCurve(size_t ch) {
  CFilter* const tone = AsFilter(chDescr[ch].hGammaCurve);
  CPipe* const histogram = PipeOf(ch, FILTER_ALGOCONTROL, 4);
  (void)mpAlgoControl->BindOutput(ch, 0, 4, histogram);
  (void)tone->BindInput(0, histogram);
  (void)tone->BindOutput(0, PipeOf(ch, FILTER_TONECURVE, 0));
  (void)tone->BindOutput(1, PipeOf(ch, FILTER_TONECURVE, 1));
  (void)tone->BindBufferPool(0, PoolOf(ch, FILTER_TONECURVE, 0));
  return mpAlgoControl->BindInput(ch, 1, 3, PipeOf(ch, FILTER_TONECURVE, 0));
}

int CImageFlowQ8::UnbindToneCurve(size_t ch) {
  CFilter* const tone = AsFilter(chDescr[ch].hGammaCurve);
  (void)tone->BindInput(0, nullptr);
  (void)tone->BindOutput(0, nullptr);
  (void)tone->BindOutput(1, nullptr);
  return tone->BindBufferPool(0, nullptr);
}

int CImageFlowQ8::BindLTM(size_t ch) {
  CLTM* const ltm = chDescr[ch].hLTM;
  (void)ltm->BindInput(0, PipeOf(ch, FILTER_FESTAT, 4));
  (void)ltm->BindInput(1, PipeOf(ch, FILTER_ALGOCONTROL, 0));
  (void)ltm->BindOutput(0, PipeOf(ch, FILTER_LTM, 0));
  (void)hChronel->BindInput(ch, 0, 2, PipeOf(ch, FILTER_LTM, 0));
  (void)hChronel->BindOutput(ch, 0, 2, PipeOf(ch, FILTER_CHRONEL, 2));
  (void)mpAlgoControl->BindInput(ch, 1, 0, PipeOf(ch, FILTER_CHRONEL, 2));
  (void)ltm->BindBufferPool(0, PoolOf(ch, FILTER_LTM, 0));
  return chDescr[ch].hAE->BindInput(ch, 0, 1, PipeOf(ch, FILTER_TONECURVE, 1));
}

int CImageFlowQ8::UnbindLTM(size_t ch) {
  CLTM* const ltm = chDescr[ch].hLTM;
  (void)ltm->BindInput(0, nullptr);
  (void)ltm->BindInput(1, nullptr);
  (void)ltm->BindOutput(0, nullptr);
  return ltm->BindBufferPool(0, nullptr);
}

int CImageFlowQ8::BindDpc(size_t ch) {
  CDPCVelmo* const dpc = chDescr[ch].hDpc;
  (void)dpc->BindInput(0, PipeOf(ch, FILTER_ALGOCONTROL, 2));
  (void)dpc->BindOutput(0, PipeOf(ch, FILTER_DPC, 0));
  return dpc->BindBufferPool(0, PoolOf(ch, FILTER_DPC, 0));
}

int CImageFlowQ8::UnbindDpc(size_t ch) {
  CDPCVelmo* const dpc = chDescr[ch].hDpc;
  (void)dpc->BindInput(0, nullptr);
  (void)dpc->BindOutput(0, nullptr);
  return dpc->BindBufferPool(0, nullptr);
}

void CImageFlowQ8::BindVision(size_t ch) {
  (void)mpAlgoControl->BindOutput(ch, 0, 12, PipeOf(ch, FILTER_ALGOCONTROL, 12));
  (void)hPDEProc->BindInput(ch, 0, 1, PipeOf(ch, FILTER_VIDEOFLOW, 2));
  (void)mpAlgoControl->BindOutput(ch, 0, 13, PipeOf(ch, FILTER_ALGOCONTROL, 13));
  (void)mpAlgoControl->BindOutput(ch, 0, 17, PipeOf(ch, FILTER_ALGOCONTROL, 17));
  (void)mpAlgoControl->BindInput(ch, 1, 12, PipeOf(ch, FILTER_KEY, 0));
  if (hKeypoint != nullptr) {
    (void)hKeypoint->BindInput(ch, 0, 0, PipeOf(ch, FILTER_ALGOCONTROL, 17));
    (void)hKeypoint->BindOutput(ch, 0, 0, PipeOf(ch, FILTER_KEY, 0));
    (void)hKeypoint->BindBufferPool(ch, 0, 0, PoolOf(ch, FILTER_KEY, 0));
  }
}

void CImageFlowQ8::UnbindVision(size_t ch) {
  (void)mpAlgoControl->BindOutput(ch, 0, 12, nullptr);
  (void)hPDEProc->BindInput(ch, 0, 1, nullptr);
  (void)mpAlgoControl->BindOutput(ch, 0, 13, nullptr);
  (void)mpAlgoControl->BindOutput(ch, 0, 17, nullptr);
  if (hKeypoint != nullptr) {
    (void)hKeypoint->BindInput(ch, 0, 0, nullptr);
    (void)hKeypoint->BindOutput(ch, 0, 0, nullptr);
    (void)hKeypoint->BindBufferPool(ch, 0, 0, nullptr);
  }
}

int CImageFlowQ8::BindVio(size_t ch) {
  if (hVioProc == nullptr) return 0;
  (void)hVioProc->BindInput(ch, 0, 0, PipeOf(ch, FILTER_VIDEOFLOW, 5));
  (void)hVioProc->BindOutput(ch, 0, 0, PipeOf(ch, FILTER_VIO, 0));
  return hVioProc->BindBufferPool(ch, 0, 0, PoolOf(ch, FILTER_VIO, 0));
}

int CImageFlowQ8::UnbindVio(size_t ch) {
  if (hVioProc == nullptr) return 0;
  (void)hVioProc->BindInput(ch, 0, 0, nullptr);
  (void)hVioProc->BindOutput(ch, 0, 0, nullptr);
  return hVioProc->BindBufferPool(ch, 0, 0, nullptr);
}

bool CImageFlowQ8::VioRunsOn(size_t ch) {
  return hVioProc != nullptr && ch < kVioChannels && hVioProc->GetEnable(ch) != 0;
}

int CImageFlowQ8::BindVFlowOutputVio(size_t ch) {
  if (!VioRunsOn(ch)) return 0;
  return mpVideoFlow->BindOutput(ch, 0, kVFlowVioPin, PipeOf(ch, FILTER_VIDEOFLOW, kVFlowVioPin));
}

int CImageFlowQ8::UnbindVFlowOutputVio(size_t ch) {
  if (!VioRunsOn(ch)) return 0;
  return mpVideoFlow->BindOutput(ch, 0, kVFlowVioPin, nullptr);
}

void CImageFlowQ8::BindAiCam(size_t ch) {
  if (chDescr[ch].pipe == nullptr) return;
  chDescr[ch].aiCamBound = 1;
  CPipe* const toAlgo = PipeOf(ch, FILTER_BEFDPROC, 0);
  CBufferPool* const pool = PoolOf(ch, FILTER_BEFDPROC, 0);
  (void)hAICamProc->BindInput(ch, 0, 0, PipeOf(ch, FILTER_VIDEOFLOW, 4));
  (void)hAICamProc->BindBufferPool(ch, 0, 0, pool);
  (void)hAICamProc->BindOutput(ch, 0, 0, nullptr);
  (void)hAICamProc->BindOutput(ch, 0, 0, toAlgo);
  (void)mpAlgoControl->BindInput(ch, 1, 7, toAlgo);
  (void)mpAlgoControl->BindBufferPool(ch, 0, 2, pool);
}

void CImageFlowQ8::UnbindAiCam(size_t ch) {
  if (!chDescr[ch].aiCamBound) return;
  chDescr[ch].aiCamBound = 0;
  (void)hAICamProc->BindInput(ch, 0, 0, nullptr);
  (void)hAICamProc->BindOutput(ch, 0, 0, nullptr);
  (void)hAICamProc->BindBufferPool(ch, 0, 0, nullptr);
  (void)mpAlgoControl->BindInput(ch, 1, 7, nullptr);
  (void)mpAlgoControl->BindBufferPool(ch, 0, 2, nullptr);
}
