// Face detection on a channel: classic detection through algorithm control (bit 0 of the mask),
// the depth engine's outputs for the face networks (bit 1), and the switch between classic
// detection and the AI camera. fdActiveCnt counts the channels with detection over every graph;
// only the controller's task changes it.
#include "q6isp/common/imageflow/Q8/graph_members.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr unsigned int kClassicDetection = 1U << 0;
constexpr unsigned int kDepthForNetworks = 1U << 1;
constexpr unsigned int kFaceNetworkDepthProperty = 0x1808;
constexpr unsigned int kAttentionDepthProperty = 0x1908;
constexpr int kConfigClassic = 0;
constexpr int kConfigAiCam = 1;
}  // namespace

int CImageFlowQ8::FDEnable(size_t ch, unsigned int mask) {
  sImageFlowChDescr& entry = chDescr[ch];
  if ((mask & kClassicDetection) != 0 && !entry.fdEnabled && entry.fdPermitted) {
    entry.fdEnabled = 1;
    if (fdActiveCnt == 0) AllocateFDMapPool();
    (void)mpAlgoControl->FDEnable(ch, true);
    ++fdActiveCnt;
  }
  if ((mask & kDepthForNetworks) != 0 && hPDEProc != nullptr) {
    if (hFDDcnProc != nullptr) (void)hFDDcnProc->PropertyWrite(ch, kFaceNetworkDepthProperty, 1);
    if (hADDcnProc != nullptr) (void)hADDcnProc->PropertyWrite(ch, kAttentionDepthProperty, 1);
    (void)hPDEProc->BindOutput(ch, 0, 2, PipeOf(ch, FILTER_PDEPROC, 2));
    (void)hPDEProc->BindOutput(ch, 0, 3, PipeOf(ch, FILTER_PDEPROC, 3));
  }
  return 0;
}

int CImageFlowQ8::FDDisable(size_t ch, unsigned int mask) {
  sImageFlowChDescr& entry = chDescr[ch];
  if ((mask & kClassicDetection) != 0 && entry.fdEnabled) {
    entry.fdEnabled = 0;
    (void)mpAlgoControl->FDEnable(ch, false);
    if (fdActiveCnt > 0 && --fdActiveCnt == 0) FreeFDMapPool();
  }
  if ((mask & kDepthForNetworks) != 0 && hPDEProc != nullptr) {
    (void)hPDEProc->BindOutput(ch, 0, 2, nullptr);
    (void)hPDEProc->BindOutput(ch, 0, 3, nullptr);
  }
  return 0;
}

uint32_t CImageFlowQ8::FDBufferOutputSize() const {
  return static_cast<uint32_t>(CAICamProcDervo2::MetaDataSize());
}

int CImageFlowQ8::FDStart(size_t /*ch*/, unsigned int /*mask*/) { return 0; }
int CImageFlowQ8::FDStop(size_t /*ch*/, unsigned int /*mask*/) { return 0; }
int CImageFlowQ8::ImageCaptureNonImageEnable(size_t /*ch*/) { return 1; }
int CImageFlowQ8::ImageCaptureNonImageDisable(size_t /*ch*/) { return 1; }

int CImageFlowQ8::ConfigDervo(int mode, size_t ch) {
  CLogger::Log("Config FD %d (AiCam %zu)\n", mode, ch);
  (void)hAICamProc->Stop();
  chDescr[ch].fdPermitted = mode == kConfigClassic ? 1 : 0;
  if (mode == kConfigAiCam) {
    BindAiCam(ch);
  } else if (mode == kConfigClassic) {
    UnbindAiCam(ch);
  }
  (void)hAICamProc->Start();
  return 0;
}

CAlgoControlFEStat* CImageFlowQ8::AlgoCtrlFEStatGet(size_t ch) {
  return chDescrQ8[ch].hAlgoCtrlFEStat;
}

CFEStatQ8* CImageFlowQ8::FEStatGet(size_t ch) { return chDescrQ8[ch].hFEStat; }
