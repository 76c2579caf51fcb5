// A channel's own processing filters, made by Init and deleted by DeInit: shading, tone curve,
// defect pixels, local tone mapping, the depth histogram on channel 5, vision resize, statistics
// control and the engine client; and algorithm control wired to the flows for the channel.
#include "q6isp/IspEngine/CIspEngineClientQ8.h"
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/common/imageflow/tone_shading_handles.h"
#include "q6isp/common/misc/CMemoryDump.h"
#include "q6isp/filters/AlgoControl/CAlgoControlFEStat.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/Algorithm/3A/CAEVelmo.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/3A/Q8/CLTMQ8.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "q6isp/filters/Algorithm/CDepthHistProc.h"
#include "q6isp/filters/DPC/CDPCVelmoQ5.h"
#include "q6isp/filters/FESTAT/Q8/CFEStatQ8.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/owned.h"

namespace {
constexpr char kLogSource[] = "CImageFlowQ8";

// Priorities relative to the graph's P, and the absolute ones.
constexpr int kLSCAbove = 81, kToneCurveAbove = 11, kDpcAbove = 14, kDepthHistAbove = 66;
constexpr int kVisionResizeAbove = 1;
constexpr int kLTMPriority = 120, kAlgoCtrlFEStatPriority = 255;

constexpr unsigned kVisionResizeArgument = 4;
constexpr unsigned kAlgoCtrlFEStatQueue = 1;
constexpr uint32_t kEngineClientCount = 6;
constexpr uint32_t kFocusHistoryCount = 1;
/// A sensor of this kind gets the vision-resize filter's first variant.
constexpr uint32_t kVisionResizeSensorKind = 1;
/// Words of a channel's entry in the memory-dump table.
constexpr size_t kMemoryDumpEntryWords = 128 / sizeof(uint32_t);

uint32_t Low32(const void* pointer) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer));
}
}  // namespace

int CImageFlowQ8::Init(size_t ch) {
  sImageFlowChDescr& channel = chDescr[ch];
  if (channel.inited != 0) {
    KTraceMarker(KTRACE_EVENT_IMAGEFLOW_INITED);
    return 0;
  }
  chDescrQ8[ch].buffers = {};
  channel.hAF = hAFDualPrime;
  // Without a focus history there is no status; the vision-resize variant then reads it as 0.
  int afHistoryStatus = 0;
  if (channel.focusCapable != 0) {
    afHistoryStatus = hAFDualPrime->AllocateAFHistoryBuffers(ch, kFocusHistoryCount, true);
  }
  CreateChannelFilters(ch, afHistoryStatus);
  AttachChannelToAlgoControl(ch);
  RecordMemoryDump(ch);
  channel.inited = 1;
  KTraceMarker(KTRACE_EVENT_IMAGEFLOW_INITED);
  return 0;
}

void CImageFlowQ8::CreateChannelFilters(size_t ch, int afHistoryStatus) {
  sImageFlowChDescr& channel = chDescr[ch];
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  const int number = static_cast<int>(ch);
  const int p = priority;

  channel.hLSC = AsShading(Make(creators.lsc, NameAppend("LSC2", number), this, p + kLSCAbove));
  VRN_ASSERT_TEXT(channel.hLSC != nullptr, "chDescr[ch].hLSC != 0");
  channel.hGammaCurve =
      Make(creators.toneCurve, NameAppend("ToneCurve", number), this, p + kToneCurveAbove);
  VRN_ASSERT_TEXT(channel.hGammaCurve != nullptr, "chDescr[ch].hGammaCurve != 0");
  channel.hDpc = Make(creators.dpc, NameAppend("DPC", number), this, p + kDpcAbove, ch);
  VRN_ASSERT_TEXT(channel.hDpc != nullptr, "chDescr[ch].hDpc != 0");
  channel.hLTM = Make(creators.ltm, NameAppend("LTM", number), this, kLTMPriority);
  VRN_ASSERT_TEXT(channel.hLTM != nullptr, "chDescr[ch].hLTM != 0");
  if (ch == CIMAGEFLOW_RCAM_DEPTH) {
    channel.hDepthHist = Make(creators.depthHist, NameAppend("DepthHist", CIMAGEFLOW_RCAM_DEPTH),
                              this, p + kDepthHistAbove);
    VRN_ASSERT_TEXT(channel.hDepthHist != nullptr, "chDescr[ch].hDepthHist != 0");
  } else {
    channel.hDepthHist = nullptr;
  }

  // The variant flag; a present sensor of kind 1 that is not focus-capable gets it too.
  const bool variant = afHistoryStatus == 0 && channel.sensorPresent != 0 &&
                       channel.sensorKind == kVisionResizeSensorKind;
  q8.hVisionRes = Make(creators.visionResize, NameAppend("VisionRes", number), this,
                       p + kVisionResizeAbove, kVisionResizeArgument, ch, variant);
  VRN_ASSERT_TEXT(q8.hVisionRes != nullptr, "chDescrQ8[ch].hVisionRes != 0");
  KTraceMarker(KTRACE_EVENT_VISRES_CREATED);

  q8.hAlgoCtrlFEStat = Make(creators.algoCtrlFEStat, NameAppend("AlgoCtrlFEStat", number), this,
                            kAlgoCtrlFEStatPriority, kAlgoCtrlFEStatQueue, ch);
  VRN_ASSERT_TEXT(q8.hAlgoCtrlFEStat != nullptr, "chDescrQ8[ch].hAlgoCtrlFEStat != 0");
  KTraceMarker(KTRACE_EVENT_ALGOFESTAT_CREATED);
  q8.hAlgoCtrlFEStat->InitHandle(mpAlgoControl, nullptr, q8.hFEStat, ch, 0);

  {
    const CScopedLock lock(mutex);
    q8.pIspEngClient = Make(creators.ispEngineClient, NameAppend("IspEngClient", number), this,
                            kEngineClientCount, true);
  }
  VRN_ASSERT_TEXT(q8.pIspEngClient != nullptr, "chDescrQ8[ch].pIspEngClient != 0");
  KTraceMarker(KTRACE_EVENT_ISPENGINECLIENT_CREATED);
}

void CImageFlowQ8::AttachChannelToAlgoControl(size_t ch) {
  mpAlgoControl->DownstreamInit(ch, mpVideoFlow, mpStillFlow, chDescrQ8[ch].pIspEngClient);
  KTraceMarker(KTRACE_EVENT_ALGO_DOWNSTREAMINIT);
}

void CImageFlowQ8::RecordMemoryDump(size_t ch) {
  CMemoryDump* const dump = CMemoryDump::instance;
  if (dump == nullptr) return;
  const size_t entry = ch * kMemoryDumpEntryWords;
  const sImageFlowChDescr& channel = chDescr[ch];
  dump->WordSet(entry + 0, Low32(channel.hAE));
  dump->WordSet(entry + 1, Low32(channel.hAF));
  dump->WordSet(entry + 2, Low32(channel.hAWB));
  dump->WordSet(entry + 3, Low32(chDescrQ8[ch].hFEStat));
}

int CImageFlowQ8::DeInit(size_t ch) {
  sImageFlowChDescr& channel = chDescr[ch];
  if (channel.inited == 0) return 0;
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  delete q8.pIspEngClient;
  q8.pIspEngClient = nullptr;
  delete q8.hVisionRes;
  q8.hVisionRes = nullptr;
  delete q8.hAlgoCtrlFEStat;
  q8.hAlgoCtrlFEStat = nullptr;
  delete channel.hLTM;
  channel.hLTM = nullptr;
  delete channel.hDpc;
  channel.hDpc = nullptr;
  delete AsFilter(channel.hGammaCurve);
  channel.hGammaCurve = nullptr;
  delete AsFilter(channel.hLSC);
  channel.hLSC = nullptr;
  if (ch == CIMAGEFLOW_RCAM_DEPTH) delete channel.hDepthHist;
  channel.hDepthHist = nullptr;
  channel.inited = 0;
  return 0;
}
