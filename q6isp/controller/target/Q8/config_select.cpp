// A channel's configuration for this generation: the raw and focus-pixel pools of the selected
// sensor configuration, the flow type and pipe mode, and the sensor interfaces' input queues.
#include <bit>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/sensor_tuning_records.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/misc/CIspRTResourceManager.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/channel_connectivity.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/controller/target/Q8/queue_word.h"
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/buffer/CBufferPoolDynamic.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr size_t kRawSlot = 20;
constexpr size_t kFocusRawSlot = 22;
constexpr size_t kFocusDataSlot = 23;
constexpr uint32_t kAllInstances = 0xFFFFFFFF;
constexpr uint32_t kTuningUntouched = 0xBEEF;
constexpr uint32_t kFlowKind = 4;
constexpr size_t kSensorInterfaces = 5;
constexpr unsigned long kPartner[] = {1, 0, 3, 2, 0, 2};
using q8_queues::kQueueCountShift;
using q8_queues::kQueueMask;

CSensorTuningParam* TuningOf(unsigned long channel) {
  if (CTuningParamService::instance == nullptr || channel >= CTuningParamService::kChannels) {
    return nullptr;
  }
  return CTuningParamService::instance->ChannelTuningParams(static_cast<uint32_t>(channel));
}

void Configure(CBufferPoolDynamic* pool, size_t size, size_t stride, size_t alignment) {
  if (pool == nullptr) return;
  const vrn::PlaneFormat plane{.size = size, .alignment = alignment, .stride = stride};
  pool->Configure(std::span(&plane, 1));
}

}  // namespace

int CDSControllerQ8::ChannelConfigSelect(unsigned long channel, int configuration, bool flag,
                                         uint32_t contextSwitch) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  sCICConfigurationGet selected{};
  info.captureFilter->ConfigurationGet(channel, static_cast<unsigned>(configuration), &selected,
                                       static_cast<eContextSwitchConfiguration>(kAllInstances));
  const size_t stride = (2 * static_cast<size_t>(selected.width) + 63) / 64 * 64;
  const size_t rawSize = stride * selected.height;
  Configure(info.pools.slot[kRawSlot], rawSize, stride, rawAlignment);
  Configure(info.pools.slot[kFocusRawSlot], rawSize, stride, rawAlignment);
  const auto focusData = static_cast<size_t>(selected.afeBufferSize);
  Configure(info.pools.slot[kFocusDataSlot], focusData, focusData, metaDataAlignment);
  return CDSControllerBase::ChannelConfigSelect(channel, configuration, flag, contextSwitch);
}

int CDSControllerQ8::DetermineFlowType(sDSCChannelInfo* info) {
  const unsigned long channel = info->channel;
  sDSCChannelLifecycle& life = ChannelInfoQ4Get(channel)->lifecycle;
  q6isp::sDSCZoomGeometry& zoom = info->zoom;
  const auto configuration = static_cast<unsigned short>(info->config.sensorConfig);
  CSensorTuningParam* tuning = TuningOf(channel);
  if (tuning != nullptr) {
    info->windows.useSecondaryStatAF = tuning->UseSecondaryStatAF(configuration) != 0;
    zoom.sbsEnable =
        life.sbsOverride != 0xFF ? life.sbsOverride != 0 : tuning->EnableSBS(configuration) != 0;
  }
  info->captureFilter->AFStatConfig(channel, info->windows.useSecondaryStatAF);
  info->captureFilter->SBSEnable(channel, zoom.sbsEnable);
  life.statsSource = info->windows.useSecondaryStatAF;
  life.pipeCount = life.secondOutput ? 4 : 3;
  life.flowKind = kFlowKind;
  CropOptionsRead(*info, tuning);
  PipeModeChoose(*info, tuning);
  const bool second = channel != 2 && channel != 3;
  algoControl_->DualRsclEnable(channel, life.rescale != 0);
  life.dualRescale = second;
  if (second) life.cropValues[4] = 16;
  StatisticsDecimationChoose(*info, tuning);
  return 0;
}

void CDSControllerQ8::CropOptionsRead(sDSCChannelInfo& info, CSensorTuningParam* tuning) {
  q6isp::sCropOption& crop = info.zoom.cropOption;
  if (tuning == nullptr) {
    crop.sensorAlignH = crop.sensorAlignV = crop.frontEndAlignH = crop.frontEndAlignV = 0;
    return;
  }
  tuning->CropOptionGet(static_cast<unsigned short>(info.config.sensorConfig),
                        &crop.sensorCropEnable, &crop.frontEndCropEnable, &crop.sensorAlignH,
                        &crop.sensorAlignV, &crop.frontEndAlignH, &crop.frontEndAlignV);
  tuning->SensorCropUseCaseGet(&crop.keepSensorCrop);
  if (crop.sensorCropRequested && (crop.sensorAlignH != 0 || crop.sensorAlignV != 0)) {
    crop.sensorCropEnable = true;
  }
}

void CDSControllerQ8::PipeModeChoose(sDSCChannelInfo& info, CSensorTuningParam* tuning) {
  const unsigned long channel = info.channel;
  const sDSCChannelLifecycle& life = ChannelInfoQ4Get(channel)->lifecycle;
  uint32_t mode = 3;
  if (life.pipeModeRequest != kNoSelection) {
    mode = life.pipeModeRequest & 0xF;
  } else if (life.tuningMark != kTuningUntouched && tuning != nullptr) {
    const sSIFBinningConfig* parameters =
        tuning->IspConfigurationParamGet(static_cast<unsigned short>(info.config.sensorConfig));
    mode = parameters != nullptr ? parameters->binningMode : 3;
    CIspRTResourceManager* resources = CIspRTResourceManager::instance;
    if (resources != nullptr) {
      resources->GetStatsIndex(static_cast<uint32_t>(channel));
      if (resources->GenerateStatsModeForConfigIndex(static_cast<uint32_t>(channel),
                                                     info.config.sensorConfig) == 1) {
        mode = 3;
      }
    }
  }
  info.config.pipeMode = mode;
  imageFlow_->StreamingModeSet(channel, mode, life.statsSource != 0, false);
}

void CDSControllerQ8::StatisticsDecimationChoose(sDSCChannelInfo& info,
                                                 CSensorTuningParam* tuning) {
  sDSCChannelLifecycle& life = ChannelInfoQ4Get(info.channel)->lifecycle;
  if (life.decimationRequest != kNoSelection) {
    life.decimationEnable[0] = life.decimationRequest & 1;
    life.decimationEnable[1] = life.decimationRequest >> 1 & 1;
    return;
  }
  if (tuning == nullptr) {
    life.decimationEnable[0] = 0;
    life.decimationEnable[1] = 0;
    return;
  }
  tuning->StatDecimationGet(static_cast<unsigned short>(info.config.sensorConfig),
                            static_cast<unsigned short>(info.config.frameRate),
                            &life.decimationEnable[0], &life.decimationEnable[1],
                            info.config.pipeMode == 3);
}

int CDSControllerQ8::SensorInterfacesConfig(sDSCChannelInfo* info) {
  const unsigned long channel = info->channel;
  const sChannelConnectivity* own = CSystemConfigurator::instance->ConnectivitiesGet(channel);
  uint32_t read = 0, write = 0;
  const uint32_t factor =
      CSystemConfigurator::instance->GetRTBWR(static_cast<uint32_t>(channel), read, write);
  if (own != nullptr) {
    CConfigDrvQ8::Instance()->SIFLatencyToleranceFactorSet(static_cast<unsigned>(own->sif), factor);
  }
  CIspRTResourceManager* resources = CIspRTResourceManager::instance;
  if (resources != nullptr && !resources->StaticAssignGet()) return 0;
  unsigned long counted[kMaxChannels] = {};
  size_t count = 0;
  for (unsigned long ch = 0; ch < ChannelCountGet() && ch < kMaxChannels; ++ch) {
    const sDSCChannelInfo& other = *ChannelInfoGet(ch);
    if (other.streaming) return 0;
    if (other.setUp || ch == channel) counted[count++] = ch;
  }
  for (unsigned sif = 0; sif < kSensorInterfaces; ++sif) {
    CConfigDrvQ8::Instance()->SensorInterfaceQChainSet(sif, 0);
  }
  if (count == 1) {
    const unsigned long partner = kPartner[channel];
    const uint64_t word = QueueWord(channel);
    QueueChainSet(channel, word & kQueueMask);
    QueueChainSet(partner, (QueueWord(partner) & kQueueMask) << (word >> kQueueCountShift));
  } else if (count <= 4) {
    uint32_t shift = 0;
    for (size_t n = 0; n < count; ++n) {
      const uint64_t word = QueueWord(counted[n]);
      QueueChainSet(counted[n], (word & kQueueMask) << shift);
      shift += static_cast<uint32_t>(word >> kQueueCountShift);
    }
  }
  return 0;
}

void CDSControllerQ8::QueueChainSet(unsigned long channel, uint64_t chain) {
  const sChannelConnectivity* record = CSystemConfigurator::instance->ConnectivitiesGet(channel);
  if (record == nullptr) return;
  CConfigDrvQ8::Instance()->SensorInterfaceQChainSet(static_cast<unsigned>(record->sif), chain);
}

uint64_t CDSControllerQ8::QueueWord(unsigned long channel) {
  const sChannelConnectivity* record = CSystemConfigurator::instance->ConnectivitiesGet(channel);
  if (record == nullptr) return 0;
  return q8_queues::QueueWord(*record);
}

int CDSControllerQ8::PreCameraStartConfig(sDSCChannelInfo*) { return 0; }

int CDSControllerQ8::PostCameraStopConfig(sDSCChannelInfo*) {
  for (unsigned long ch = 0; ch < ChannelCountGet(); ++ch) {
    if (ChannelInfoGet(ch)->streaming) return 0;
  }
  // The configurator's post-stop operation is empty in this generation.
  return 0;
}
