// A channel's set-up: its pool and pipe tables, the common 3A loop, then every further pipe its
// filters exchange messages on, its own pools and the graph-wide pools entered in its tables. It
// makes no filter but the blur-metric one; the binding connects what it made.
#include <span>

#include "q6isp/common/imageflow/Q8/CAFEProcQ8.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/Q8/channel_setup_rows.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/imageflow/flow_line.h"
#include "q6isp/drivers/Distortion/CDistMultiDrv.h"
#include "q6isp/filters/AlgoControl/CAlgoControlQ8.h"
#include "q6isp/filters/Algorithm/BlurM/CBlurM.h"
#include "q6isp/filters/FESTAT/Q8/CFEStatQ8.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/PDE/CPDEProc.h"
#include "q6isp/filters/Vision/Inert/CKeypointQ8.h"
#include "vrn/buffer/local_pools.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CPipe.h"

using channel_links::PipeRow;

namespace {
constexpr char kLogSource[] = "CImageFlowQ8";

// Pools of the channel, buffers × bytes.
constexpr size_t kSplitPDBuffers = 8, kStillRawBuffers = 6, kFEPThumbBuffers = 16;
constexpr size_t kHueMapBuffers = 16, kHithBuffers = 10, kAFECommonBuffers = 5;
constexpr size_t kFEStatsBuffers = 6, kVHDRRegBuffers = 8;
constexpr size_t kKeyPoolBytes = 108, kQVNBytes = 32'768, kQVNStride = 256;
constexpr size_t kLineAlignment = 64;

constexpr int kBlurMPriority = 123;
/// The blur metric's request mode, set to 2 when the filter is made.
constexpr uint32_t kBlurMRpcModeProperty = 0x6703, kBlurMRpcMode = 2;

// Per-kind array sizes: pool slots and pipe pins.
constexpr size_t kDepthPools = 12, kDepthPins = 7, kPCEPins = 2;
constexpr size_t kAlgoControlPools = 5, kAlgoControlPins = 18, kKeyPools = 1, kKeyPins = 1;
constexpr size_t kEnginePins = 2, kBlurMPins = 1, kFlowPools = 28, kFlowPins = 7;
constexpr size_t kUserAgentPins = 3, kVioPools = 1, kVioPins = 1;
constexpr size_t kFaceProcessorSlots = 3, kStatisticsPools = 2, kStatisticsPins = 7;
constexpr size_t kAFEProcPools = 2, kAFEProcPins = 1, kOcclusionPins = 1;
constexpr size_t kVisionResizePins = 3, kVisionResizePools = 4, kNccPins = 1;
constexpr size_t kFDDcnPins = 2, kADDcnPins = 2, kQVNDcnPins = 1;

// Slots of pools the set-up creates or enters.
constexpr size_t kICSplitPDSlot = 2, kICStillRawSlot = 3, kICFEPThumbSlot = 8;
constexpr size_t kChronelZRMetaSlot = 1, kChronelHueMapSlot = 2;
constexpr size_t CKEYPOINT_POOL_0 = 0, VFLOWQ8_BUFFER_POOL_HITH = 8, kFlowAFECommonSlot = 9;
constexpr size_t kFlowDownScaleRawSlot = 16, kStillClearedSlot = 11;
constexpr size_t CFESTAT_POOL_STATS = 0, CPDEPROC_POOL_QVN = 5, CAFEPROC_POOL_AFE = 0;
constexpr size_t kVisionResizeDownScaleSlot = 0, kVisionResizeVHDRSlot = 3;
constexpr size_t kICAFEProcPin = 12, kPDAFAFEProcPin = 1;

CObject* CaptureObject(CICBase* ic) { return ic->FilterObjectGet(); }
}  // namespace

int CImageFlowQ8::ChannelSetup(size_t ch, size_t depth) {
  AllocateChannelTables(ch);
  ChannelSetupCommon(ch, depth, false);
  CreateCapturePools(ch);
  CreateChronelPipes(ch, depth);
  CreateDepthPipes(ch, depth);
  CreateCapturePipes(ch, depth);
  CreateAlgoControlLinks(ch, depth);
  CreateEnginePipes(ch);
  CreateBlurMetric(ch);
  CreateVideoFlowLinks(ch, depth);
  if (mpStillFlow != nullptr) CreateStillFlowLinks(ch, depth);
  CreateAgentAndVisionPipes(ch, depth);
  const int status = CreateStatisticsLinks(ch, depth);
  GiveAlgoControlDistortion(ch);
  CreateAFEAndOcclusionLinks(ch);
  // A tear-down of the channel left its AFE stage torn down too.
  if (chDescrQ8[ch].hAFEProc != nullptr) (void)chDescrQ8[ch].hAFEProc->Setup();
  CreateVisionResizeLinks(ch);
  CreateNetworkPipes(ch, depth);
  ++channelSetupCnt;
  return status;
}

// Steps 1, 3 and 4: the tables, and the capture filter's and frame history's pools.
void CImageFlowQ8::AllocateChannelTables(size_t ch) {
  sImageFlowChDescr& channel = chDescr[ch];
  channel.pipe = new CPipe** [kFilterKinds] {};
  VRN_ASSERT_TEXT(channel.pipe != nullptr, "chEntry->pipe != 0");
  channel.pool = new CBufferPool** [kFilterKinds] {};
  VRN_ASSERT_TEXT(channel.pool != nullptr, "chEntry->pool != 0");
}

void CImageFlowQ8::CreateCapturePools(size_t ch) {
  sImageFlowChDescr& channel = chDescr[ch];
  CObject* const ic = CaptureObject(channel.hIC);
  q6isp::sCICHwInfo info{};
  channel.hIC->HwInfoGet(ch, &info, false);
  const uint32_t splitPDMaxSize = info.splitReadout[0];
  if (splitPDMaxSize != 0) {
    channel.pool[FILTER_IC][kICSplitPDSlot] =
        NewDiscretePool(ic->NameAppend("SplitPDLocal"), kSplitPDBuffers, 1, rawAlignment);
    VRN_ASSERT_TEXT(channel.pool[FILTER_IC][kICSplitPDSlot] != nullptr,
                    "chEntry->pool[FILTER_IC][CIC_POOL_SPLITPD] != 0");
    CLogger::Log("ch%ld splitPD max size %d\n", static_cast<long>(ch),
                 static_cast<int>(splitPDMaxSize));
  }
  channel.pool[FILTER_IC][kICStillRawSlot] =
      NewDiscretePool(ic->NameAppend("StillLocalRaw"), kStillRawBuffers, 1, rawAlignment);
  VRN_ASSERT_TEXT(channel.pool[FILTER_IC][kICStillRawSlot] != nullptr,
                  "chEntry->pool[FILTER_IC][CIC_POOL_STILL_LOCALRAW] != 0");
  channel.pool[FILTER_IC][kICFEPThumbSlot] =
      NewStaticPool(ic->NameAppend("FEPThumb"), kFEPThumbBuffers, 0, kLineAlignment);
  VRN_ASSERT_TEXT(channel.pool[FILTER_IC][kICFEPThumbSlot] != nullptr,
                  "chEntry->pool[FILTER_IC][CIC_POOL_FEPTHUMB] != 0");
  channel.pool[FILTER_CHRONEL][kChronelZRMetaSlot] = buffPools[BUFFPOOL_ZR_META];
  channel.pool[FILTER_CHRONEL][kChronelHueMapSlot] =
      NewStaticPool(hChronel->NameAppend("HueMap"), kHueMapBuffers, 0, kLineAlignment);
  VRN_ASSERT_TEXT(channel.pool[FILTER_CHRONEL][kChronelHueMapSlot] != nullptr,
                  "chEntry->pool[FILTER_CHRONEL][CCHRONEL_POOL_HUEMAP] != 0");
}

// Step 5.
void CImageFlowQ8::CreateChronelPipes(size_t ch, size_t depth) {
  for (const PipeRow& row : channel_links::kChronelPipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth == 0 ? depth : row.depth,
                   row.assertion);
  }
}

// Step 6.
void CImageFlowQ8::CreateDepthPipes(size_t ch, size_t depth) {
  AllocatePoolArray(ch, FILTER_PDEPROC, kDepthPools, "chEntry->pool[FILTER_PDEPROC] != 0");
  AllocatePipeArray(ch, FILTER_PDEPROC, kDepthPins, "chEntry->pipe[FILTER_PDEPROC] != 0");
  AllocatePipeArray(ch, FILTER_PCEALGO, kPCEPins, "chEntry->pipe[FILTER_PCEALGO] != 0");
  for (const PipeRow& row : channel_links::kDepthPipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth == 0 ? depth : row.depth,
                   row.assertion);
  }
}

// Step 7.
void CImageFlowQ8::CreateCapturePipes(size_t ch, size_t depth) {
  for (const PipeRow& row : channel_links::kCapturePipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth == 0 ? depth : row.depth,
                   row.assertion);
  }
  if (chDescrQ8[ch].hAFEProc != nullptr) {
    for (const PipeRow& row : channel_links::kAFEProcInputPipes) {
      NewChannelPipe(ch, row.kind, row.pin, row.base, depth, row.assertion);
    }
  } else {
    chDescr[ch].pipe[FILTER_IC][kICAFEProcPin] = nullptr;
    chDescr[ch].pipe[FILTER_PDAF][kPDAFAFEProcPin] = nullptr;
  }
}

// Steps 8 to 10.
void CImageFlowQ8::CreateAlgoControlLinks(size_t ch, size_t depth) {
  sImageFlowChDescr& channel = chDescr[ch];
  AllocatePoolArray(ch, FILTER_ALGOCONTROL, kAlgoControlPools,
                    "chEntry->pool[FILTER_ALGOCONTROL] != 0");
  AllocatePipeArray(ch, FILTER_ALGOCONTROL, kAlgoControlPins,
                    "chEntry->pipe[FILTER_ALGOCONTROL] != 0");
  for (const PipeRow& row : channel_links::kAlgoControlPipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth == 0 ? depth : row.depth,
                   row.assertion);
  }
  AllocatePoolArray(ch, FILTER_KEY, kKeyPools, "chEntry->pool[FILTER_KEY] != 0");
  channel.pool[FILTER_KEY][CKEYPOINT_POOL_0] = NewStaticPool(
      hKeypoint->NameAppend(static_cast<int>(ch), "keyPool"), depth, kKeyPoolBytes, kLineAlignment);
  VRN_ASSERT_TEXT(channel.pool[FILTER_KEY][CKEYPOINT_POOL_0] != nullptr,
                  "chEntry->pool[FILTER_KEY][CKEYPOINT_POOL_0] != 0");
  for (const PipeRow& row : channel_links::kAlgoControlLatePipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth == 0 ? depth : row.depth,
                   row.assertion);
  }
  for (const channel_links::GraphPoolRow& row : channel_links::kAlgoControlPools) {
    channel.pool[row.kind][row.slot] = buffPools[row.pool];
  }
}

// Step 11.
void CImageFlowQ8::CreateEnginePipes(size_t ch) {
  AllocatePipeArray(ch, FILTER_ISPENGINE, kEnginePins, "chEntry->pipe[FILTER_ISPENGINE] != 0");
  for (const PipeRow& row : channel_links::kEnginePipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth, row.assertion);
  }
}

// Step 12: the blur metric, on a focus-capable channel only.
void CImageFlowQ8::CreateBlurMetric(size_t ch) {
  sImageFlowChDescrQ8& q8 = chDescrQ8[ch];
  q8.hBlurM = nullptr;
  chDescr[ch].pipe[FILTER_BLURM] = nullptr;
  chDescr[ch].pool[FILTER_BLURM] = nullptr;
  if (chDescr[ch].focusCapable == 0) return;
  CLogger::Log("CH%zu: ENABLING BLURM FILTER!\n", ch);
  q8.hBlurM =
      Make(creators.blurM, NameAppend("BlurM", static_cast<int>(ch)), this, kBlurMPriority, ch);
  VRN_ASSERT_TEXT(q8.hBlurM != nullptr, "chEntryVelmo->hBlurM != 0");
  AllocatePipeArray(ch, FILTER_BLURM, kBlurMPins, "chEntry->pipe[FILTER_BLURM] != 0");
  const PipeRow& row = channel_links::kBlurMetricPipe;
  NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth, row.assertion);
  q8.hBlurM->PropertyWrite(kBlurMRpcModeProperty, kBlurMRpcMode, os::kForever);
}

// Steps 13 and 14: the video flow, "AFECommonPool" and the graph pools of the flow and of the
// depth filter.
void CImageFlowQ8::CreateVideoFlowLinks(size_t ch, size_t depth) {
  sImageFlowChDescr& channel = chDescr[ch];
  AllocatePoolArray(ch, FILTER_VIDEOFLOW, kFlowPools, "chEntry->pool[FILTER_VIDEOFLOW] != 0");
  AllocatePipeArray(ch, FILTER_VIDEOFLOW, kFlowPins, "chEntry->pipe[FILTER_VIDEOFLOW] != 0");
  for (const PipeRow& row : channel_links::kVideoFlowFirstPipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth == 0 ? depth : row.depth,
                   row.assertion);
  }
  if (chDescrQ8[ch].hBlurM != nullptr) {
    const PipeRow& row = channel_links::kVideoFlowBlurMetricPipe;
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth, row.assertion);
  }
  for (const PipeRow& row : channel_links::kVideoFlowLastPipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth, row.assertion);
  }
  channel.pool[FILTER_VIDEOFLOW][VFLOWQ8_BUFFER_POOL_HITH] =
      NewStaticPool(mpVideoFlow->NameAppend(static_cast<int>(ch), "VFlowhithStat"), kHithBuffers, 0,
                    kLineAlignment);
  VRN_ASSERT_TEXT(channel.pool[FILTER_VIDEOFLOW][VFLOWQ8_BUFFER_POOL_HITH] != nullptr,
                  "chEntry->pool[FILTER_VIDEOFLOW][VFLOWQ8_BUFFER_POOL_HITH] != 0");

  if (icAFEBufferPool == nullptr) {
    icAFEBufferPool = NewStaticPool("AFECommonPool", kAFECommonBuffers, 0, rawAlignment);
    VRN_ASSERT_TEXT(icAFEBufferPool != nullptr, "icAFEBufferPool != 0");
  }
  channel.pool[FILTER_VIDEOFLOW][kFlowAFECommonSlot] = icAFEBufferPool;
  for (const channel_links::GraphPoolRow& row : channel_links::kVideoFlowPools) {
    channel.pool[row.kind][row.slot] = buffPools[row.pool];
  }
}

// Step 15.
void CImageFlowQ8::CreateStillFlowLinks(size_t ch, size_t depth) {
  sImageFlowChDescr& channel = chDescr[ch];
  AllocatePoolArray(ch, FILTER_STILLFLOW, kFlowPools, "chEntry->pool[FILTER_STILLFLOW] != 0");
  AllocatePipeArray(ch, FILTER_STILLFLOW, kFlowPins, "chEntry->pipe[FILTER_STILLFLOW] != 0");
  for (const PipeRow& row : channel_links::kStillFlowPipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth == 0 ? depth : row.depth,
                   row.assertion);
  }
  // Named after the video flow, as the still flow's statistics pool always has been.
  channel.pool[FILTER_STILLFLOW][VFLOWQ8_BUFFER_POOL_HITH] =
      NewStaticPool(mpVideoFlow->NameAppend(static_cast<int>(ch), "SFlowhithStat"), kHithBuffers, 0,
                    kLineAlignment);
  VRN_ASSERT_TEXT(channel.pool[FILTER_STILLFLOW][VFLOWQ8_BUFFER_POOL_HITH] != nullptr,
                  "chEntry->pool[FILTER_STILLFLOW][VFLOWQ8_BUFFER_POOL_HITH] != 0");
  for (const channel_links::GraphPoolRow& row : channel_links::kStillFlowPools) {
    channel.pool[row.kind][row.slot] = buffPools[row.pool];
  }
  channel.pool[FILTER_STILLFLOW][kStillClearedSlot] = nullptr;
}

// Steps 16 to 18.
void CImageFlowQ8::CreateAgentAndVisionPipes(size_t ch, size_t depth) {
  AllocatePipeArray(ch, FILTER_USERAGENT, kUserAgentPins, "chEntry->pipe[FILTER_USERAGENT] != 0");
  const PipeRow& agent = channel_links::kUserAgentPipe;
  NewChannelPipe(ch, agent.kind, agent.pin, agent.base, depth, agent.assertion);
  AllocatePoolArray(ch, FILTER_VIO, kVioPools, "chEntry->pool[FILTER_VIO] != 0");
  AllocatePipeArray(ch, FILTER_VIO, kVioPins, "chEntry->pipe[FILTER_VIO] != 0");
  const PipeRow& vio = channel_links::kVioPipe;
  NewChannelPipe(ch, vio.kind, vio.pin, vio.base, vio.depth, vio.assertion);
  AllocatePoolArray(ch, FILTER_BEFDPROC, kFaceProcessorSlots,
                    "chEntry->pool[FILTER_BEFDPROC] != 0");
  AllocatePipeArray(ch, FILTER_BEFDPROC, kFaceProcessorSlots,
                    "chEntry->pipe[FILTER_BEFDPROC] != 0");
  const PipeRow& face = channel_links::kFaceProcessorPipe;
  NewChannelPipe(ch, face.kind, face.pin, face.base, depth, face.assertion);
}

// Steps 19 to 22: the statistics pipes and pool, and the depth filter's "QVN". Answers the
// statistics configuration's status.
int CImageFlowQ8::CreateStatisticsLinks(size_t ch, size_t depth) {
  sImageFlowChDescr& channel = chDescr[ch];
  AllocatePoolArray(ch, FILTER_FESTAT, kStatisticsPools, "chEntry->pool[FILTER_FESTAT] != 0");
  AllocatePipeArray(ch, FILTER_FESTAT, kStatisticsPins, "chEntry->pipe[FILTER_FESTAT] != 0");
  for (const PipeRow& row : channel_links::kStatisticsPipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth == 0 ? depth : row.depth,
                   row.assertion);
  }
  CFEStatQ8* const statistics = chDescrQ8[ch].hFEStat;
  sCFEStatConfig config{};
  const int status = statistics->ConfigGet(&config);
  const int number = static_cast<int>(ch);
  channel.pool[FILTER_FESTAT][CFESTAT_POOL_STATS] =
      NewStaticPool(statistics->NameAppend(number, "FEStatsAll"), kFEStatsBuffers, 0,
                    static_cast<size_t>(config.alignment));
  VRN_ASSERT_TEXT(channel.pool[FILTER_FESTAT][CFESTAT_POOL_STATS] != nullptr,
                  "chEntry->pool[FILTER_FESTAT][CFESTAT_POOL_STATS] != 0");
  channel.pool[FILTER_PDEPROC][CPDEPROC_POOL_QVN] = NewStaticPool(
      hPDEProc->NameAppend(number, "QVN"), depth, kQVNBytes, kLineAlignment, kQVNStride);
  VRN_ASSERT_TEXT(channel.pool[FILTER_PDEPROC][CPDEPROC_POOL_QVN] != nullptr,
                  "chEntry->pool[FILTER_PDEPROC][CPDEPROC_POOL_QVN] != 0");
  return status;
}

// Step 23: algorithm control's distortion-correction driver, and on the classic line's channel 4
// the super-wide sensor for its calibration.
void CImageFlowQ8::GiveAlgoControlDistortion(size_t ch) {
  auto* const algoControl = static_cast<CAlgoControlQ8*>(mpAlgoControl);
  if (useMultiSyncCams != 0) {
    CDistMultiDrv* const multi = hICMultiSyncCams->DistMultiDrvGet();
    algoControl->DistortionDriverSet(multi != nullptr ? multi->Pair(0) : nullptr);
    return;
  }
  algoControl->DistortionDriverSet(hICDualPrime->DistortionDriverGet());
  if (ch == CIMAGEFLOW_RCAM_SWIDE) {
    CImageSensor* superWide = nullptr;
    hICDualPrimeNew->GetSensorHandles(&superWide, nullptr);
    algoControl->SetSWideDistCalFromSensor(superWide);
  }
}

// Steps 24 and 25.
void CImageFlowQ8::CreateAFEAndOcclusionLinks(size_t ch) {
  AllocatePoolArray(ch, FILTER_AFEPROC, kAFEProcPools, "chEntry->pool[FILTER_AFEPROC] != 0");
  AllocatePipeArray(ch, FILTER_AFEPROC, kAFEProcPins, "chEntry->pipe[FILTER_AFEPROC] != 0");
  chDescr[ch].pool[FILTER_AFEPROC][CAFEPROC_POOL_AFE] = icAFEBufferPool;
  const PipeRow& afe = channel_links::kAFEProcPipe;
  NewChannelPipe(ch, afe.kind, afe.pin, afe.base, afe.depth, afe.assertion);
  AllocatePipeArray(ch, FILTER_FOD, kOcclusionPins, "chEntry->pipe[FILTER_FOD] != 0");
  const PipeRow& fod = channel_links::kOcclusionPipe;
  NewChannelPipe(ch, fod.kind, fod.pin, fod.base, fod.depth, fod.assertion);
}

// Steps 26 to 28.
void CImageFlowQ8::CreateVisionResizeLinks(size_t ch) {
  sImageFlowChDescr& channel = chDescr[ch];
  AllocatePipeArray(ch, FILTER_VISRESIZE, kVisionResizePins,
                    "chEntry->pipe[FILTER_VISRESIZE] != 0");
  for (const PipeRow& row : channel_links::kVisionResizePipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth, row.assertion);
  }
  AllocatePoolArray(ch, FILTER_VISRESIZE, kVisionResizePools,
                    "chEntry->pool[FILTER_VISRESIZE] != 0");
  channel.pool[FILTER_VISRESIZE][kVisionResizeDownScaleSlot] = buffPools[Q8BUFFPOOL_DOWNSCALE_RAW];
  AllocatePipeArray(ch, FILTER_NCC, kNccPins, "chEntry->pipe[FILTER_NCC] != 0");
  const PipeRow& ncc = channel_links::kNccPipe;
  NewChannelPipe(ch, ncc.kind, ncc.pin, ncc.base, ncc.depth, ncc.assertion);
  channel.pool[FILTER_VISRESIZE][kVisionResizeVHDRSlot] =
      NewDiscretePool(NameAppend("vHDRRegRaw"), kVHDRRegBuffers, 1, 0);
  VRN_ASSERT_TEXT(channel.pool[FILTER_VISRESIZE][kVisionResizeVHDRSlot] != nullptr,
                  "chEntry->pool[FILTER_VISRESIZE][CVISIONRESIZEQ8_POOL_VHDR_REG] != 0");
  channel.pool[FILTER_VIDEOFLOW][kFlowDownScaleRawSlot] = buffPools[Q8BUFFPOOL_DOWNSCALE_RAW];
}

// Steps 29 and 30.
void CImageFlowQ8::CreateNetworkPipes(size_t ch, size_t depth) {
  AllocatePipeArray(ch, FILTER_FDDCN, kFDDcnPins, "chEntry->pipe[FILTER_FDDCN] != 0");
  AllocatePipeArray(ch, FILTER_ADDCN, kADDcnPins, "chEntry->pipe[FILTER_ADDCN] != 0");
  AllocatePipeArray(ch, FILTER_QVNDCN, kQVNDcnPins, "chEntry->pipe[FILTER_QVNDCN] != 0");
  for (const PipeRow& row : channel_links::kNetworkPipes) {
    NewChannelPipe(ch, row.kind, row.pin, row.base, row.depth, row.assertion);
  }
  AllocatePipeArray(ch, FILTER_KEY, kKeyPins, "chEntry->pipe[FILTER_KEY] != 0");
  const PipeRow& key = channel_links::kKeyPointPipe;
  NewChannelPipe(ch, key.kind, key.pin, key.base, depth, key.assertion);
}

// The makers the steps share.

CPipe* CImageFlowQ8::NewChannelPipe(size_t ch, uint8_t kind, size_t pin, const char* base,
                                    size_t depth, const char* assertion) {
  CPipe*& pipe = chDescr[ch].pipe[kind][pin];
  pipe = new CPipe(ChannelName(base, ch), this, static_cast<int>(depth));
  VRN_ASSERT_TEXT(pipe != nullptr, assertion);
  return pipe;
}

CBufferPoolStatic* CImageFlowQ8::NewStaticPool(const char* name, size_t count, size_t size,
                                               size_t alignment, size_t stride) {
  const vrn::PlaneFormat plane{.size = size, .alignment = alignment, .stride = stride};
  return new CBufferPoolStatic(name, this, count, std::span(&plane, 1));
}

CBufferPoolDiscrete* CImageFlowQ8::NewDiscretePool(const char* name, size_t count, size_t planes,
                                                   size_t alignment) {
  vrn::PlaneFormat formats[vrn::kMaxPlanes] = {};
  for (size_t n = 0; n < planes && n < vrn::kMaxPlanes; ++n) formats[n].alignment = alignment;
  return new CBufferPoolDiscrete(name, this, count, std::span(formats, planes));
}

void CImageFlowQ8::AllocatePoolArray(size_t ch, uint8_t kind, size_t slots, const char* assertion) {
  CBufferPool**& array = chDescr[ch].pool[kind];
  array = new CBufferPool* [slots] {};
  VRN_ASSERT_TEXT(array != nullptr, assertion);
}

void CImageFlowQ8::AllocatePipeArray(size_t ch, uint8_t kind, size_t pins, const char* assertion) {
  CPipe**& array = chDescr[ch].pipe[kind];
  array = new CPipe* [pins] {};
  VRN_ASSERT_TEXT(array != nullptr, assertion);
}
