// The back end that all channels share, made once the controller sets up: frame history, phase
// detection, the two flows, the engine agent, the vision, depth and occlusion filters, the focus
// filter, algorithm control with its block processors; then the exposure and white-balance
// filters, assigned to the channels.
#include "q6isp/IspEngine/agent/Q8/CIspEngineAgentQ8.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/filters/AICam/CAICamProcDervo2.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmoIR.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/FingerOcclusionDetection/FOD.h"
#include "q6isp/filters/PDAF/CPDAF.h"
#include "q6isp/filters/PDE/CPCEAlgoProcessor.h"
#include "q6isp/filters/PDE/CPDEProc.h"
#include "q6isp/filters/Vision/Inert/CDcnAttnQ8.h"
#include "q6isp/filters/Vision/Inert/CFDDcnProcQ8.h"
#include "q6isp/filters/Vision/Inert/CKeypointQ8.h"
#include "q6isp/filters/Vision/NCC/CNccProcQ8.h"
#include "q6isp/filters/Vision/VIO/CVioProcQ8.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "CImageFlowQ8";

// Priorities relative to the graph's P, and the absolute ones that do not follow it.
constexpr int kFlowsAbove = 4, kAgentAbove = 2, kKeyAbove = 5, kFDDcnAbove = 80, kADDcnAbove = 79;
constexpr int kPDEAbove = 12, kPCEAbove = 74, kFODAbove = 76, kNCCAbove = 12, kAFAbove = 3;
constexpr int kAlgoControlAbove = 5, kAEAbove = 3, kAWBAbove = 12;
constexpr int kPDAFPriority = 122, kAICamPriority = 123, kVioPriority = 50;

// Further constructor arguments, passed unchanged.
constexpr unsigned kChronelDepth = 16, kChronelSlots = 16;
constexpr unsigned kCommandPool = 96;
constexpr size_t kFilterChannels = 6;
constexpr unsigned kNccDepth = 8;
constexpr unsigned kAlgoControlQueue = 16;
constexpr eAlgoControlMapping kBlockMapping = static_cast<eAlgoControlMapping>(1);

// Use cases of the exposure and white-balance filters.
constexpr auto kAEUseFrontIR = static_cast<eAEMultiChUseCase>(1);
constexpr auto kAEUseFrontRGB = static_cast<eAEMultiChUseCase>(2);
constexpr auto kAEUseRear = static_cast<eAEMultiChUseCase>(5);
constexpr auto kAWBUseFrontRGB = static_cast<eAWBMultiChUseCase>(1);
constexpr auto kAWBUseRear = static_cast<eAWBMultiChUseCase>(4);
}  // namespace

int CImageFlowQ8::CreateProcessBackEnd() {
  const int p = priority;
  const size_t n = channelCount;

  CChronelQ5* const chronel = Make(creators.chronel, NameAppend("Chronel"), this, p + kFlowsAbove,
                                   kChronelDepth, kChronelSlots);
  hChronel = chronel;
  VRN_ASSERT_TEXT(hChronel != nullptr, "hChronel != 0");
  KTraceMarker(KTRACE_EVENT_ZR_CREATED);

  hPDAF = Make(creators.pdaf, NameAppend("PDAF"), this, kPDAFPriority, kFilterChannels);
  VRN_ASSERT_TEXT(hPDAF != nullptr, "hPDAF != nullptr");
  hPDAF->rpcSetupChanged();
  KTraceMarker(KTRACE_EVENT_PDAF_CREATED);

  mpVideoFlow = Make(creators.videoFlow, NameAppend("VFlow"), this, p + kFlowsAbove, n, n);
  VRN_ASSERT_TEXT(mpVideoFlow != nullptr, "mpVideoFlow");
  KTraceMarker(KTRACE_EVENT_VIDEOFLOW_CREATED);
  mpStillFlow = Make(creators.videoFlow, NameAppend("SFlow"), this, p + kFlowsAbove, n, n);
  VRN_ASSERT_TEXT(mpStillFlow != nullptr, "mpStillFlow");
  KTraceMarker(KTRACE_EVENT_STILLFLOW_CREATED);

  hUserAgent = Make(creators.userAgent, NameAppend("UserAgent"), this, p + kAgentAbove,
                    static_cast<int>(kCommandPool), kFilterChannels);
  VRN_ASSERT_TEXT(hUserAgent != nullptr, "hUserAgent");
  KTraceMarker(KTRACE_EVENT_USERAGENT_CREATED);

  hKeypoint = Make(creators.keypoint, NameAppend("Key"), this, p + kKeyAbove, kCommandPool,
                   kFilterChannels);
  VRN_ASSERT_TEXT(hKeypoint != nullptr, "hKeypoint != NULL");
  KTraceMarker(KTRACE_EVENT_KEY_CREATED);
  hFDDcnProc = Make(creators.fdDcn, NameAppend("FDDcn"), this, p + kFDDcnAbove, kCommandPool,
                    kFilterChannels);
  VRN_ASSERT_TEXT(hFDDcnProc != nullptr, "hFDDcnProc != NULL");
  KTraceMarker(KTRACE_EVENT_FDDCN_CREATED);
  hADDcnProc = Make(creators.adDcn, NameAppend("ADDcn"), this, p + kADDcnAbove, kCommandPool,
                    kFilterChannels);
  VRN_ASSERT_TEXT(hADDcnProc != nullptr, "hADDcnProc != NULL");
  KTraceMarker(KTRACE_EVENT_ADDCN_CREATED);
  hAICamProc = Make(creators.aiCam, NameAppend("AICam"), this, kAICamPriority, kCommandPool,
                    kFilterChannels);
  VRN_ASSERT_TEXT(hAICamProc != nullptr, "hAICamProc != NULL");
  KTraceMarker(KTRACE_EVENT_AICAM_CREATED);
  unreadHandle = nullptr;
  hVioProc = nullptr;
  hVioProc =
      Make(creators.vio, NameAppend("Vio"), this, kVioPriority, kCommandPool, kFilterChannels);
  VRN_ASSERT_TEXT(hVioProc != nullptr, "hVioProc != NULL");
  KTraceMarker(KTRACE_EVENT_VIO_CREATED);

  hPDEProc = Make(creators.pde, "PDE", this, p + kPDEAbove, 0u);
  VRN_ASSERT_TEXT(hPDEProc != nullptr, "hPDEProc != 0");
  KTraceMarker(KTRACE_EVENT_PDE_CREATED);
  hPCEAlgoProc = Make(creators.pceAlgo, "PCEAlgoT", this, p + kPCEAbove, 0u);
  VRN_ASSERT_TEXT(hPCEAlgoProc != nullptr, "hPCEAlgoProc != 0");
  KTraceMarker(KTRACE_EVENT_PCE_ALGO_CREATED);
  hPDEProc->UpdatePCEAlgoPtr(hPCEAlgoProc);
  hFOD = Make(creators.fod, "FOD", this, p + kFODAbove, kFilterChannels);
  VRN_ASSERT_TEXT(hFOD != nullptr, "hFOD != 0");
  KTraceMarker(KTRACE_EVENT_FOD_CREATED);
  hNccProc = Make(creators.ncc, "NCC", this, p + kNCCAbove, kNccDepth, kFilterChannels);
  VRN_ASSERT_TEXT(hNccProc != nullptr, "hNccProc != 0");

  // The focus filter and the block processors have no assertion of their own.
  hAFDualPrime =
      Make(creators.af, NameAppend("AFDualPrime"), this, p + kAFAbove, size_t{0}, kFilterChannels);

  CAlgoControlQ8* const algoControl =
      Make(creators.algoControl, "AlgoCtrl", this, p + kAlgoControlAbove, kAlgoControlQueue, n);
  mpAlgoControl = algoControl;
  VRN_ASSERT_TEXT(mpAlgoControl != nullptr, "mpAlgoControl");
  KTraceMarker(KTRACE_EVENT_ALGOCTRL_CREATED);

  hAlgoCtrlBayerProc =
      Make(creators.bayerProc, NameAppend("AlgoCtrlBayerProc"), this, n, kBlockMapping);
  hAlgoCtrlNoiClrProc =
      Make(creators.noiClrProc, NameAppend("AlgoCtrlNoiClrProc"), this, n, kBlockMapping);
  hAlgoCtrlBESProc = Make(creators.besProc, NameAppend("AlgoCtrlBESProc"), this, n, kBlockMapping);
  if (hAlgoCtrlBayerProc != nullptr) hAlgoCtrlBayerProc->InitHandle(0, mpAlgoControl, nullptr);
  if (hAlgoCtrlNoiClrProc != nullptr) hAlgoCtrlNoiClrProc->InitHandle(0, mpAlgoControl, nullptr);
  if (hAlgoCtrlBESProc != nullptr) hAlgoCtrlBESProc->InitHandle(0, mpAlgoControl, nullptr);
  KTraceMarker(KTRACE_EVENT_BACKEND_INITED);
  return 0;
}

int CImageFlowQ8::DeleteProcessBackEnd() {
  delete mpStillFlow;
  mpStillFlow = nullptr;
  delete mpVideoFlow;
  mpVideoFlow = nullptr;
  delete mpAlgoControl;
  mpAlgoControl = nullptr;
  delete hAFDualPrime;
  hAFDualPrime = nullptr;
  delete hAEFCAMIR;
  hAEFCAMIR = nullptr;
  delete hAEFCAMRGB;
  hAEFCAMRGB = nullptr;
  delete hAEBCAM;
  hAEBCAM = nullptr;
  delete hAWBFCAMRGB;
  hAWBFCAMRGB = nullptr;
  delete hAWBBCAM;
  hAWBBCAM = nullptr;
  // The channels' references to the exposure and white-balance filters go with them.
  for (size_t ch = 0; ch < channelCount; ++ch) {
    chDescr[ch].hAE = nullptr;
    chDescr[ch].hAWB = nullptr;
  }
  delete hUserAgent;
  hUserAgent = nullptr;
  delete hFDDcnProc;
  hFDDcnProc = nullptr;
  delete hADDcnProc;
  hADDcnProc = nullptr;
  delete hKeypoint;
  hKeypoint = nullptr;
  delete hAICamProc;
  hAICamProc = nullptr;
  delete hVioProc;
  hVioProc = nullptr;
  delete hNccProc;
  hNccProc = nullptr;
  delete hAlgoCtrlBESProc;
  hAlgoCtrlBESProc = nullptr;
  delete hAlgoCtrlNoiClrProc;
  hAlgoCtrlNoiClrProc = nullptr;
  delete hAlgoCtrlBayerProc;
  hAlgoCtrlBayerProc = nullptr;
  delete hPDAF;
  hPDAF = nullptr;
  delete hPDEProc;
  hPDEProc = nullptr;
  delete hPCEAlgoProc;
  hPCEAlgoProc = nullptr;
  delete hFOD;
  hFOD = nullptr;
  delete hChronel;
  hChronel = nullptr;
  return 0;
}

int CImageFlowQ8::SetupAE() {
  KTraceMarker(KTRACE_EVENT_IMAGEFLOW_SETUPAESTART);
  const int aePriority = priority + kAEAbove;
  hAEFCAMIR = Make(creators.aeIR, NameAppend("AEIR", CIMAGEFLOW_FCAM_IR), this, aePriority,
                   size_t{CIMAGEFLOW_FCAM_IR}, kAEUseFrontIR);
  VRN_ASSERT_TEXT(hAEFCAMIR != nullptr, "hAEFCAMIR != 0");
  hAEFCAMRGB =
      Make(creators.ae, NameAppend("AE", CIMAGEFLOW_FCAM_RGB), this, aePriority, kAEUseFrontRGB);
  VRN_ASSERT_TEXT(hAEFCAMRGB != nullptr, "hAEFCAMRGB != 0");
  hAEBCAM = Make(creators.ae, NameAppend("AE", CIMAGEFLOW_RCAM_WIDE), this, aePriority, kAEUseRear);
  VRN_ASSERT_TEXT(hAEBCAM != nullptr, "hAEBCAM != 0");
  for (size_t ch = 0; ch < channelCount; ++ch) {
    switch (ch) {
      case CIMAGEFLOW_FCAM_RGB:
        chDescr[ch].hAE = hAEFCAMRGB;
        break;
      case CIMAGEFLOW_FCAM_IR:
        chDescr[ch].hAE = hAEFCAMIR;
        break;
      default:
        chDescr[ch].hAE = hAEBCAM;
        break;
    }
  }
  KTraceMarker(KTRACE_EVENT_IMAGEFLOW_SETUPAEEND);
  return 0;
}

int CImageFlowQ8::SetupAWB() {
  KTraceMarker(KTRACE_EVENT_IMAGEFLOW_SETUPAWBSTART);
  const int awbPriority = priority + kAWBAbove;
  hAWBFCAMRGB = Make(creators.awb, NameAppend("AWBFRGB", CIMAGEFLOW_FCAM_RGB), this, awbPriority,
                     kAWBUseFrontRGB);
  VRN_ASSERT_TEXT(hAWBFCAMRGB != nullptr, "hAWBFCAMRGB != 0");
  hAWBBCAM = Make(creators.awb, NameAppend("AWBBRGB", CIMAGEFLOW_RCAM_WIDE), this, awbPriority,
                  kAWBUseRear);
  VRN_ASSERT_TEXT(hAWBBCAM != nullptr, "hAWBBCAM != 0");
  for (size_t ch = 0; ch < channelCount; ++ch) {
    switch (ch) {
      case CIMAGEFLOW_FCAM_RGB:
        chDescr[ch].hAWB = hAWBFCAMRGB;
        break;
      case CIMAGEFLOW_FCAM_IR:
      case CIMAGEFLOW_RCAM_DEPTH:
        chDescr[ch].hAWB = nullptr;
        break;
      default:
        chDescr[ch].hAWB = hAWBBCAM;
        break;
    }
  }
  KTraceMarker(KTRACE_EVENT_IMAGEFLOW_SETUPAWBEND);
  return 0;
}
