// A channel's start and stop. The start prepares the channel's buffers, power, clocks, lenses and
// filters, then hands the graph's start to the dual-stream machine; the stop does the reverse and
// releases the channel's share of the multi-camera state when the last channel stops.
#include "q6isp/common/framework/trace_marker.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/TunableManager.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/drivers/POWER/CPowerSupply.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/filters/Algorithm/3A/CAWBBase.h"
#include "q6isp/filters/Algorithm/3A/CAWBVelmo.h"
#include "q6isp/filters/Algorithm/CAFilterBase.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/filters/LensController/CMotionCaptureBase.h"
#include "q6isp/service/PipelineDecimationService/CPipelineDecimationService.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr const char* kLogSource = "q6isp/controller/target/Q4/channel_start_stop";
constexpr uint32_t kProperty6080 = 0x6080;
constexpr uint32_t kAEProperty111 = 0x111;
/// The lens-shading task runs this far above the graph's base priority during a start.
constexpr int kLscPriorityRaise = 11;
constexpr unsigned long kLensChannels = 4;
/// Decimation entry 5 runs every frame while a master resumes for its slave.
constexpr uint16_t kMasterResumeStage = 5;
constexpr uint32_t kEmptySession = 6;
/// A start that the dual-stream machine would reject.
constexpr int kStartRefused = 1;

bool StartsByDMA(uint32_t pipeMode) { return pipeMode == 1 || pipeMode == 3; }

}  // namespace

int CDSControllerQ4::ChannelStart(unsigned long channel) {
  KTraceMarker(KTRACE_EVENT_CDSControllerQ4_ChannelStart);
  KTraceMarker(KTRACE_EVENT_CaptureStart);
  lastChannel_ = channel;
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  sDSCChannelLifecycle& life = ChannelInfoQ4Get(channel)->lifecycle;
  // The dual-stream machine refuses the start of a role in raw reprocessing; a start that the
  // system configuration sends straight to the DMA start would find the capture filter in
  // reprocessing, which runs no capture start, and stream a sensor that was never set up. The
  // channel starts once its raw reprocessing has ended.
  if (info.config.rawReprocessMode != 0) {
    VRN_ERROR("ch %lu reprocesses raw frames: start refused", channel);
    return kStartRefused;
  }
  CAFilterBase* lsc = info.lscFilter;
  int oldPriority = 0;
  if (lsc != nullptr) {
    oldPriority = LscPriorityAdjust(lsc, flowQ8_->BasePriorityGet() + kLscPriorityRaise);
    Print("[%s] LSC new priority %d, old %d\n", NameGet(),
          flowQ8_->BasePriorityGet() + kLscPriorityRaise, oldPriority);
  }
  AuxiliaryPyramidRequest(info);
  ColourTileRequest(info);
  if (CPowerSupply::instance != nullptr) {
    CPowerSupply::instance->TurnOnPower(channel, kPowerRailAll);
    CPowerSupply::instance->WaitHWReady();
    info.captureFilter->RailFlagSet(channel, true);
  }
  UpdateDecimationConfig(&info);
  PipelineFrequencyStart(channel, info);
  if (TunableManager::GetInstance() != nullptr) {
    TunableManager::GetInstance()->InitRTDmaConfig(static_cast<uint32_t>(channel), false);
  }
  LensChannelStart(channel);
  if (info.ltmFilter != nullptr) {
    // The channel's tone-mapping filter is a filter of its own, without channels: it is
    // started and stopped whole.
    if (life.ltmEnable[0] && life.ltmEnable[1]) {
      (void)info.ltmFilter->Start();
    } else {
      (void)info.ltmFilter->Stop();
    }
  }
  if (info.awbFilter != nullptr) {
    static_cast<CAWBVelmo*>(static_cast<CAWBBase*>(info.awbFilter))
        ->SetFileVersionUpdate(channel, life.setFileVersion[0], life.setFileVersion[1]);
  }
  PreCameraStartConfig(&info);
  SensorInterfacesConfig(&info);
  info.streaming = true;
  PipelineFrequencyRequest(&info);
  UpdateSetFileParams(channel);
  ProjectorExposureStart(channel, info);
  MasterResumeForSlave(channel);
  info.captureFilter->CaptureStart(channel);
  int result = ImageCaptureInit(channel, static_cast<int>(life.captureConfig));
  result = StartEventPost(channel, info, result);
  if (lensController != nullptr) lensController->OisMotionProcessStart(channel, true);
  if (lsc != nullptr) {
    LscPriorityAdjust(lsc, oldPriority);
    Print("[%s] LSC Restore priority %d\n", NameGet(), oldPriority);
  }
  return result;
}

void CDSControllerQ4::AuxiliaryPyramidRequest(sDSCChannelInfo& info) {
  const unsigned long channel = info.channel;
  const sDSCChannelLifecycle& life = ChannelInfoQ4Get(channel)->lifecycle;
  if (!life.pyramidEnable || (channel == 3 && syncGroupActive_)) return;
  uint32_t parameter = 0;
  const bool still = (life.captureMode | 2u) == 3u;
  if (still && (life.stillCaptureFlag[0] || life.stillCaptureFlag[1])) {
    parameter = life.pyramidStill;
  } else if (life.captureMode != 3 && life.previewFlag) {
    parameter = life.pyramidPreview;
  }
  unsigned long width = 0, height = 0;
  GetMaxFESOutputSize(&width, &height);
  flowQ8_->RequestAuxsclPYRBuffers(channel, static_cast<uint32_t>(width),
                                   static_cast<uint32_t>(height), life.pyramidScale0 != 0,
                                   life.pyramidLevels, parameter, false);
  algoControl_->AuxSclPyrConfig(channel, life.pyramidScale0 != 0, true, life.pyramidLevels);
}

void CDSControllerQ4::ColourTileRequest(sDSCChannelInfo& info) {
  const sDSCChannelLifecycle& life = ChannelInfoQ4Get(info.channel)->lifecycle;
  if (!life.clrBeTileRequest) return;
  uint32_t previewHeight = 0;
  if (life.previewScaler == 1 || life.previewScaler == 2) {
    previewHeight = info.pools.outputs[life.previewScaler - 1].window.height;
  }
  const uint32_t maxWidth = CSystemConfigurator::instance->MaxInputWidthGet();
  const uint32_t maxLines = CSystemConfigurator::instance->MaxInputLinesGet();
  flowQ8_->RequestClrBeTileBuffers(info.channel, maxWidth, maxLines, (maxLines - previewHeight) / 2,
                                   life.tileParameter);
}

/// Step 7: the configurator's frequency request, when the channel starts alone or in its group.
void CDSControllerQ4::PipelineFrequencyStart(unsigned long channel, sDSCChannelInfo& info) {
  bool otherStarted = false;
  for (unsigned long ch = 0; ch < ChannelCountGet(); ++ch) {
    if (ch != channel && ChannelInfoGet(ch)->streaming) otherStarted = true;
  }
  if (otherStarted && !syncGroupActive_) return;
  if (multiCamCount < 2) {
    syncGroupActive_ = false;
  } else if (syncGroupActive_ && DbgLevelGet() >= 20) {
    VRN_WARNING("activeChCnt %d activeChMask %x activeSyncGroupChMask %x",
                static_cast<int>(multiCamCount), multiCamMask, sessionMask[0]);
  }
  const bool flag = ChannelInfoQ4Get(channel)->lifecycle.maxClock != 0 || syncGroupActive_;
  CSystemConfigurator::instance->IspHPerfBlockInit(static_cast<uint32_t>(channel), true,
                                                   info.config.pipeMode, flag);
}

void CDSControllerQ4::LensChannelStart(unsigned long channel) {
  if (channel >= kLensChannels || lensController == nullptr) return;
  lensController->ChannelStart(channel);
  if (motionCapture != nullptr) motionCapture->StartCapture();
  lensController->ApsMotionProcessStart(channel, true);
}

/// Step 13: the projector's value to the exposure filter, and its property 0x111 cleared.
void CDSControllerQ4::ProjectorExposureStart(unsigned long channel, sDSCChannelInfo& info) {
  // The projector's tables hold one entry a mode.
  constexpr size_t kModes = 16;
  uint16_t vendor = 0, capabilities = 0, entries = 0;
  uint32_t currents[kModes] = {}, delays[kModes] = {}, widths[kModes] = {};
  auto* ae = static_cast<CAEBase*>(info.aeFilter);
  const int projector = info.captureFilter->ProjectorSpecGet(channel, &vendor, &capabilities,
                                                             currents, delays, widths, &entries);
  if (projector == 0 && ae != nullptr) ae->CaptureStartInit(channel, currents[0]);
  if (ae != nullptr) ae->PropertyWrite(channel, kAEProperty111, 0, os::kForever);
}

/// Step 14: a slave of a streaming master makes the master's exposure resume after suspending.
void CDSControllerQ4::MasterResumeForSlave(unsigned long channel) {
  if (channel == 2 || channel == 3 || multiCamSync == 0) return;
  CSystemConfigurator& configurator = *CSystemConfigurator::instance;
  uint32_t master = configurator.MasterChannelGet(static_cast<uint32_t>(channel));
  if (configurator.StatsMasterModeGet() != 0) master = configurator.StatsMasterGet();
  if (master == channel || master >= ChannelCountGet()) return;
  sDSCChannelInfo& masterInfo = *ChannelInfoGet(master);
  if (!masterInfo.streaming || ChannelInfoQ4Get(master)->lifecycle.secondOutput) return;
  CPipelineDecimationService* decimation = CPipelineDecimationService::instance;
  int32_t slot = -1, row = -1;
  uint32_t runMask = 0, period = 0;
  const bool kept =
      decimation != nullptr &&
      decimation->GetConfigSetting(kMasterResumeStage, slot, row, runMask, period) != -1;
  if (kept) {
    int32_t s = -1, r = -1;
    decimation->AddOrModifyOneConfig(kMasterResumeStage, 0, 1, 1, s, r);
  }
  if (auto* ae = static_cast<CAEBase*>(masterInfo.aeFilter)) {
    ae->UpdateSuspendAutoResume(channel, master, channel, true);
  }
  if (kept) decimation->AddOrModifyOneConfig(kMasterResumeStage, 0, runMask, period, slot, row);
}

/// Step 17: the start goes to the dual-stream machine, or straight to the DMA start.
int CDSControllerQ4::StartEventPost(unsigned long channel, const sDSCChannelInfo& info,
                                    int captureInit) {
  if (CSystemConfigurator::instance->SysConfigGet()->flag != 0) {
    Ch0StartEventDMA();
    return captureInit;
  }
  const bool role0 = dsc::PlaysRole0(channel);
  roleChannel_[role0 ? 0 : 1] = channel;
  const bool dma = StartsByDMA(info.config.pipeMode);
  const dsc::Event event =
      role0 ? (dma ? dsc::Ch0StartDMA : dsc::Ch0Start) : (dma ? dsc::Ch1StartDMA : dsc::Ch1Start);
  return CFSM::PostCallback(dscMachine_, event);
}

int CDSControllerQ4::ChannelStop(unsigned long channel, bool standby) {
  lastChannel_ = channel;
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  sDSCChannelLifecycle& life = ChannelInfoQ4Get(channel)->lifecycle;
  LensChannelStop(channel);
  life.previewScaler = 0;
  life.standbyRequest = standby;
  const int result = StopEventPost(channel, standby);
  imageFlow_->RestoreDefautFlowConnection(channel, info.config.flowType);
  life.property802 = 0;
  info.streaming = false;
  if (channel == 3) syncGroupActive_ = false;
  ActiveChannelRelease(channel);
  if (TunableManager::GetInstance() != nullptr) {
    TunableManager::GetInstance()->InitRTDmaConfig(static_cast<uint32_t>(channel), true);
  }
  PostCameraStopConfig(&info);
  PropertyWrite(channel, kProperty6080, 0);
  VRN_ASSERT(channel < kMaxChannels);
  if (channel < kLensChannels && lensController != nullptr &&
      lensController->LensCtrlDrvPresent(channel)) {
    lensController->ChannelStop(channel, os::kForever);
  }
  if (CPowerSupply::instance != nullptr) {
    CPowerSupply::instance->TurnOffPower(channel, kPowerRailAll);
    info.captureFilter->RailFlagSet(channel, false);
  }
  return result;
}

void CDSControllerQ4::LensChannelStop(unsigned long channel) {
  if (lensController != nullptr) lensController->OisMotionProcessStart(channel, false);
  if (motionCapture != nullptr) motionCapture->StopCapture();
  if (channel >= kLensChannels || lensController == nullptr) return;
  lensController->ChannelPrepareToStop(channel);
  if (!lensController->LensCtrlDrvPresent(channel)) {
    lensController->ChannelStop(channel, os::kForever);
  }
}

int CDSControllerQ4::StopEventPost(unsigned long channel, bool standby) {
  if (CSystemConfigurator::instance->SysConfigGet()->flag != 0) return Ch0StopEvent();
  const bool role0 = dsc::PlaysRole0(channel);
  const dsc::Event event = role0 ? (standby ? dsc::Ch0Standby : dsc::Ch0Stop)
                                 : (standby ? dsc::Ch1Standby : dsc::Ch1Stop);
  return CFSM::PostCallback(dscMachine_, event);
}

/// Step 5: the channel leaves the active set; the last one takes the sessions with it.
void CDSControllerQ4::ActiveChannelRelease(unsigned long channel) {
  if (multiCamEnabled != 0 || multiCamCount == 0) return;
  --multiCamCount;
  multiCamMask &= ~(1u << channel);
  if (multiCamCount != 0) return;
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  info.setUp = false;
  if (auto* ae = static_cast<CAEBase*>(info.aeFilter)) {
    ae->MultiCamSessionSet(channel, kEmptySession, nullptr);
  }
  if (auto* awb = static_cast<CAWBBase*>(info.awbFilter)) {
    awb->MultiCamSessionSet(channel, kEmptySession, nullptr);
  }
  for (uint8_t& group : cameraGroup) group = kNoGroup;
  for (uint32_t& mask : sessionMask) mask = 0;
}
