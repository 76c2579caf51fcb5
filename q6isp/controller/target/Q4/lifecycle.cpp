// The two-channel layer's life: construction and destruction, the whole controller's reset,
// resume, start and stop, and a channel's set-up, reset, configuration and tear-down. A channel's
// start and stop are channel_start_stop.cpp.
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q4/default_tables.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/CAlgoControlFEStat.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/AlgoControl/algo_commands.h"
#include "q6isp/filters/Algorithm/AF/CAFVelmo.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr const char* kLogSource = "q6isp/controller/target/Q4/lifecycle";
constexpr uint32_t kProperty6080 = 0x6080;
/// The graph's pipe depth of a channel's set-up.
constexpr size_t kSetupDepth = 3;
/// Camera processing mode 2 bypasses the processing: configuration sets only that mode.
constexpr uint32_t kBypassProcessing = 2;
constexpr uint16_t kNoZoom = 1024;
constexpr uint16_t kUnityGain = 0x100;

}  // namespace

CDSControllerQ4::CDSControllerQ4(const char* name, CObject* parent, int /*priority*/,
                                 bool sharedCached, CBufferPoolDynamicManager* poolManager,
                                 size_t channelCount, bool printFlag, bool restoreFlag,
                                 bool /*unusedFlag*/)
    : CDSControllerBase(name, parent, sharedCached, poolManager, channelCount, printFlag,
                        restoreFlag) {
  stripRequestCount = 0;
}

CDSControllerQ4::~CDSControllerQ4() {
  delete flowQ8_;
  flowQ8_ = nullptr;
  imageFlow_ = nullptr;
  if (dscMachine_ != nullptr) CFSM::instance->Delete(dscMachine_);
  dscMachine_ = nullptr;
  delete[] tables_;
  tables_ = nullptr;
  delete[] channelsQ4_;
  channelsQ4_ = nullptr;
}

void CDSControllerQ4::ChannelRecordsQ4Create() {
  const size_t count = ChannelCountGet();
  channelsQ4_ = new sDSCChannelInfoQ4[count]{};
  tables_ = new sDSCChannelTablesQ8[count]{};
  for (size_t ch = 0; ch < count; ++ch) {
    sDSCChannelInfoQ4& q = channelsQ4_[ch];
    q.lifecycle.pipeModeRequest = kNoSelection;
    q.lifecycle.decimationRequest = kNoSelection;
    q.lifecycle.sbsOverride = 0xFF;
    sDSCChannelInfo& info = *ChannelInfoGet(ch);
    info.config.pipeMode = 1;
    // The channel record's window and noise-model tables are the channel's own allocation.
    sDSCChannelTablesQ8& tables = tables_[ch];
    info.windows.aeWindows = tables.aeWindows;
    info.windows.awbWindows = tables.awbWindows;
    info.windows.afWindows = tables.afWindows;
    info.windows.afWindowEnable = tables.afWindowEnable;
    info.windows.noiseModels = tables.noiseModels;
  }
}

int CDSControllerQ4::Reset() {
  for (unsigned long ch = 0; ch < ChannelCountGet(); ++ch) {
    PropertyWrite(ch, kProperty6080, 0);
    FEStatSWReset(ch);
    ImageFlowReset(ch);
    MasterChannelReset(ch);
    if (configurator_ != nullptr) {
      sDSCChannelLifecycle& life = ChannelInfoQ4Get(ch)->lifecycle;
      life.maxInputWidth = static_cast<uint16_t>(CSystemConfigurator::instance->MaxInputWidthGet());
      life.maxInputHeight =
          static_cast<uint16_t>(CSystemConfigurator::instance->MaxInputLinesGet());
    }
    ChannelCommonInit(ch);
  }
  multiCamEnabled = 0;
  multiCamSync = 0;
  syncGroupActive_ = false;
  return 0;
}

int CDSControllerQ4::Resume() {
  // The graph keeps its hardware set up across a suspend.
  for (unsigned long ch = 0; ch < ChannelCountGet(); ++ch) {
    ChannelInfoGet(ch)->backEndInited = true;
  }
  return 0;
}

int CDSControllerQ4::Start() {
  KTraceMarker(KTRACE_EVENT_CDSControllerQ4_Start);
  return imageFlow_->Start();
}

int CDSControllerQ4::Stop() {
  for (unsigned long ch = 0; ch < ChannelCountGet(); ++ch) {
    sDSCChannelLifecycle& life = ChannelInfoQ4Get(ch)->lifecycle;
    if (!life.standby) continue;
    imageFlow_->ChannelStop(ch);
    life.standby = 0;
    if (multiCamEnabled == 0) imageFlow_->StatAlgoControlReset(ch);
  }
  const int result = imageFlow_->Stop();
  CFSM::Force(dscMachine_, dsc::Idle);
  return result;
}

/// The set-up values of the Q4 record.
void CDSControllerQ4::ChannelRecordQ4Init(unsigned long channel) {
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  q.rawNoiseFilterEnable = 1;
  q.defectCorrectionEnable = 1;
  q.setupFlag = 0;
  q.statModeWord = 0xFFFFFFFF;
  q.setupWord = 0;
  q.setupWordFlag = 0;
  q.visionResizeCrop = {};
  q.visionResizeWidth = 0;
  q.visionResizeHeight = 0;
  q.setupCount = 4;
  ChannelInfoGet(channel)->switches.toneCurveEnabled = false;
}

/// Static and dynamic defect correction and the raw noise filter at the tuning's knob.
void CDSControllerQ4::RawNoiseFilterInit(unsigned long channel) {
  VRN_ASSERT(channel < kMaxChannels);
  const uint32_t knob = default_config::RawNoiseKnob(channel);
  bayerProc_->DPCEnable(channel, true);
  bayerProc_->RNFKnobSet(channel, knob);
  sAlgoGainAdaptationTable table{.count = sAlgoGainAdaptationTable::kEntries};
  for (unsigned n = 0; n < sAlgoGainAdaptationTable::kEntries; ++n) {
    table.gains[n] = kUnityGain;
    table.knobs[n] = static_cast<uint8_t>(knob);
  }
  bayerProc_->RNFKnobGainAdaptationTableSet(channel, &table);
}

int CDSControllerQ4::ChannelSetup(unsigned long channel) {
  KTraceMarker(KTRACE_EVENT_DSC_FLOW_CHANNELSETUP);
  imageFlow_->ChannelSetup(channel, kSetupDepth);
  ChannelFiltersCopy(channel);
  ChannelRecordQ4Init(channel);
  RawNoiseFilterInit(channel);
  KTraceMarker(KTRACE_EVENT_DSC_CHBASE_SETUP);
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  ChannelSetupBase(&info);
  const uint16_t* delta = ChannelInfoQ4Get(channel)->lifecycle.fovDelta;
  const int result = info.captureFilter->MultiCamFOVDeltaSet(channel, delta[0], delta[1]);
  KTraceMarker(KTRACE_EVENT_DSC_DEFAULT_CONFIG);
  DefaultConfigurationSetup(channel);
  KTraceMarker(KTRACE_EVENT_DSC_CH_SETUP_DONE);
  return result;
}

int CDSControllerQ4::ChannelTearDown(unsigned long channel) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  // Temporal filtering started on a channel that only stood configured outlives its stop; the
  // tear-down deletes the flow's table that names its reference pool, so the filter stops first,
  // as a streaming channel's stop stops it.
  if (ChannelInfoQ4Get(channel)->TemporalFilterStarted()) (void)TemporalFilterStop(channel, 0, 0);
  ChannelTearDownBase(&info);
  // The graph deletes the channel's statistics stage with the channel; the copy taken at set-up
  // would point at freed memory for the DMA dump and the partner's statistics set-up.
  ChannelInfoQ4Get(channel)->statStage = nullptr;
  info.setUp = false;
  info.config.sensorConfig = kNoSelection;
  if (multiCamCount != 0) {
    --multiCamCount;
    multiCamMask &= ~(1u << channel);
  }
  return imageFlow_->ChannelTearDown(channel);
}

int CDSControllerQ4::ChannelReset(unsigned long channel, int pipe) {
  // A configuration select passes the host's channel word: one with mask or master bits names
  // no channel record, and is refused before anything is reset.
  sDSCChannelInfo* const named = ChannelInfoGet(channel);
  if (named == nullptr) return -1;
  sDSCChannelInfo& info = *named;
  CDSControllerBase::ChannelReset(channel, pipe);
  RestoreSettingsFromSetfile(channel);
  if (info.config.pipeMode == 3) imageFlow_->StatAlgoControlEnable(channel, true);
  FEStatPipeInit(channel, pipe, ChannelInfoQ4Get(channel)->statStage);
  KTraceMarker(KTRACE_EVENT_DSC_STAT_INIT);
  ProcessingPipeInit(channel, pipe);
  KTraceMarker(KTRACE_EVENT_DSC_PP_INIT);
  const int result = ControlLoopInit(channel, pipe);
  KTraceMarker(KTRACE_EVENT_DSC_CTRLLOOP_INIT);
  return result;
}

int CDSControllerQ4::ChannelConfigurationApply(sDSCChannelInfo* info) {
  const unsigned long channel = info->channel;
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  if (q.lifecycle.cameraProcessingMode == kBypassProcessing) {
    algoControl_->CameraProcessingConfig(channel, kBypassProcessing);
    return 0;
  }
  q.statStage->ModeSet(2, true);
  SecondaryStatPipeConfig(info);
  CDSControllerBase::ChannelConfigurationApply(info);
  ZoomRequestApply(*info);
  FlowConfigurationApply(info);
  KTraceMarker(KTRACE_EVENT_DSC_3A_ENABLE);
  AEEnable(channel, info->switches.aeEnabled);
  AWBEnable(channel, info->switches.awbEnabled);
  const int own = AFFilterStart(channel);
  if (!info->windows.useSecondaryStatAF) return own;
  return AFFilterStart(channel == 0 ? 1 : 0);
}

void CDSControllerQ4::ZoomRequestApply(sDSCChannelInfo& info) {
  sDSCChannelLifecycle& life = ChannelInfoQ4Get(info.channel)->lifecycle;
  const bool pending = life.zoomTarget != 0 || life.zoomRequest[0] != kNoZoom ||
                       life.zoomRequest[1] != kNoZoom || life.zoomRequest[2] != kNoZoom;
  if (!pending) return;
  const bool perOutput = life.zoomRequestFlags[0] != 0 || life.zoomRequestFlags[1] != 0;
  ApplyZoomFactor(info.channel, life.zoomRequest, true, true, info.zoom.achievedZoom, perOutput);
  for (uint16_t& factor : life.zoomRequest) factor = kNoZoom;
}

int CDSControllerQ4::AFFilterStart(unsigned long channel) {
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr || info->afFilter == nullptr) return 0;
  return info->afFilter->ChannelStart(channel);
}
