// The channel's flow and processing pipe: the flow connection with its statistics, the secondary
// statistics pipe of the partner channel, the processing pipe's initial settings with the noise
// models, and the static defect tables.
#include <cmath>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"
#include "q6isp/controller/target/Q8/decimation_level.h"
#include "q6isp/drivers/FE/eFEPixelFormat.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/Algorithm/3A/CAMFBase.h"
#include "q6isp/filters/Algorithm/CAFilterBase.h"
#include "q6isp/filters/DPC/CDPCVelmo.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr uint32_t kAEProperty104 = 0x104;
constexpr uint32_t kAEProperty105 = 0x105;
constexpr uint32_t kBranchSensor = 0x164;
constexpr uint32_t kBranchConfiguration = 9;
constexpr uint32_t kLowLightSensor = 0x247;
constexpr uint16_t kLowLightLux = 5;
// Statistics components.
constexpr eCFEStatComponent kComponentBLCStat = 1;
constexpr eCFEStatComponent kComponentAEFull = 0;
constexpr eCFEStatComponent kComponentAWB = 2;
constexpr eCFEStatComponent kComponentAF = 8;
constexpr eCFEStatComponent kComponentSecondaryAF = 12;
constexpr size_t kGammaEntries = 0x101;

/// The sensor configuration mode of the binning and the mode flags: 0 full, 1 to 3 binned
/// horizontally, vertically or both, shifted by the mode flags' two low bits.
size_t SensorConfigMode(const sDSCChannelPipeline& pipe) {
  const size_t binned = (pipe.binningH != 0 ? 1 : 0) | (pipe.binningV != 0 ? 2 : 0);
  return binned + 4 * (pipe.sensorModeFlags & 3);
}

/// The partner of a rear channel: 1 for 0, 0 for any other.
constexpr unsigned long Partner(unsigned long channel) { return channel == 0 ? 1 : 0; }

/// 65280 x the BT.709 transfer characteristic of i / 256, rounded half up.
uint16_t Bt709Gamma(size_t i) {
  const double l = static_cast<double>(i) / 256.0;
  const double v = l < 0.018 ? 4.5 * l : 1.099 * std::pow(l, 0.45) - 0.099;
  return base::SaturateCast<uint16_t>(std::floor(65280.0 * v + 0.5));
}

}  // namespace

int CDSControllerQ4::SecondaryStatPipeSetup(sDSCChannelInfo* info) {
  // A partner that is not set up has no statistics stage to take the secondary statistics.
  CFEStat* const stage = ChannelInfoQ4Get(Partner(info->channel))->statStage;
  if (stage == nullptr) return 0;
  CFEStat& partner = *stage;
  int result = 0;
  if (info->config.flowType == 1) {
    result |= partner.ComponentEnable(kComponentSecondaryAF, false, true);
    result |= partner.ComponentEnable(kComponentBLCStat, true, true);
  }
  if (info->windows.useSecondaryStatAF) {
    result |= partner.ComponentEnable(kComponentSecondaryAF, true, true);
    result |= partner.ComponentEnable(kComponentBLCStat, false, true);
    result |= partner.ComponentEnable(kComponentAEFull, false, true);
    result |= partner.ComponentEnable(kComponentAF, false, true);
    result |= partner.ComponentEnable(kComponentAWB, false, true);
    result |= partner.DecimationClipPreserveSet(false);
    result |= partner.AFBayerYSumModeSet(0xFFFF, 0, 0);
    result |= partner.AFCountValidPixEnableSet(false);
    result |= partner.AFSumEnableSet(true);
    result |= partner.AFSum2EnableSet(true);
    result |= partner.AFCamYOutputFunctionSet(0, 0, 0, 0);
  }
  return result;
}

int CDSControllerQ4::FlowConfigurationApply(sDSCChannelInfo* info) {
  const unsigned long channel = info->channel;
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  auto* ae = static_cast<CAMFBase*>(info->aeFilter);
  int result = 0;
  if (ae != nullptr) {
    result |= ae->PropertyWrite(channel, kAEProperty104, 0, os::kForever);
    const bool branch =
        info->config.sensorId == kBranchSensor && info->config.sensorConfig == kBranchConfiguration;
    result |= ae->ProcessFreqSet(channel, branch ? 4 : 1, true);
  }
  // The frame rate over 60, rounded; a tone filter always runs at least every frame.
  const uint32_t toneFrequency = (info->config.frameRate + 0x1E00) / 0x3C00;
  if (info->toneCurveFilter != nullptr) {
    result |=
        reinterpret_cast<CAFilterBase*>(info->toneCurveFilter)
            ->ProcessFreqSet(static_cast<uint16_t>(toneFrequency < 1 ? 1 : toneFrequency), true);
  }
  result |=
      imageFlow_->MakeFlowConnection(channel, info->config.flowType, info->config.pipeMode == 3,
                                     info->config.rawReprocessMode == 1);
  result |= info->captureFilter->StatsUseSlinForBLC(channel, false);
  uint32_t ev = 0;
  if (CTuningParamService::instance != nullptr && channel < CTuningParamService::kChannels) {
    if (CSensorTuningParam* tuning =
            CTuningParamService::instance->ChannelTuningParams(static_cast<uint32_t>(channel))) {
      ev = tuning->EVMinusGet(info->config.flowType);
    }
  }
  CFEStat& stat = *q.statStage;
  switch (info->config.flowType) {
    case 0:
      result |= stat.ComponentEnable(kComponentSecondaryAF, false, true);
      result |= stat.ComponentEnable(kComponentBLCStat, true, true);
      break;
    case 1:
    case 3:
    case 4:
      result |= stat.ComponentEnable(kComponentSecondaryAF, false, true);
      result |= stat.ComponentEnable(kComponentBLCStat, true, true);
      if (ae != nullptr) {
        result |= ae->PropertyWrite(channel, kAEProperty105, ev, os::kForever);
        result |= ae->PropertyWrite(channel, kAEProperty104, 1, os::kForever);
      }
      if (info->config.flowType == 1) result |= SecondaryStatPipeSetup(info);
      break;
    default:
      break;
  }
  if (info->windows.useSecondaryStatAF) result |= SecondaryStatPipeSetup(info);
  return result;
}

int CDSControllerQ4::ProcessingPipeInit(unsigned long channel, int) {
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  sDSCChannelInfoQ4& q = *ChannelInfoQ4Get(channel);
  const sDSCChannelPipeline& pipe = q.pipeline;
  int result = 0;
  result |= bayerProc_->ComponentEnable(channel, 0, true, true);
  result |= bayerProc_->ComponentEnable(channel, 5, pipe.lensShadingCropOn != 0, true);
  result |= bayerProc_->ComponentEnable(channel, 0x13, true, true);
  result |= bayerProc_->ComponentEnable(channel, 9, false, true);
  result |= bayerProc_->ComponentEnable(channel, 8, false, true);
  const uint32_t bits = RawBitDepth(info.config.pixelFormat);
  for (unsigned colour : {0u, 3u, 1u, 2u}) {
    result |= bayerProc_->BLCConfig(channel, colour, 0x1000, info.config.blackLevel, 0, 0x1FE00,
                                    info.config.whiteLevel, bits, 0);
  }
  result |= bayerProc_->RNFEnable(channel, q.rawNoiseFilterEnable != 0);
  result |= bayerProc_->RNFBinningModeSet(channel, pipe.binningH << 4 | pipe.binningV);
  if (q.dpcFilter != nullptr) {
    result |= q.dpcFilter->LowLightLuxSet(kLowLightLux, info.config.sensorId == kLowLightSensor);
  }
  result |= bayerProc_->SBSEnable(channel, info.zoom.sbsEnable);
  result |= noiClrProc_->ComponentEnable(channel, 12, true, true);
  uint16_t gamma[kGammaEntries];
  for (size_t i = 0; i < kGammaEntries; ++i) gamma[i] = Bt709Gamma(i);
  result |= noiClrProc_->GammaMemAccess(channel, gamma, true);
  result |= noiClrProc_->ComponentEnable(channel, 0x10, false, true);
  result |= noiClrProc_->ComponentEnable(channel, 0x11, false, true);
  PDAF::Sensor sensor{};
  info.captureFilter->PDAFInfoGet(channel, static_cast<int>(info.config.sensorConfig), &sensor);
  result |= bayerProc_->PDAFSensorSet(channel, &sensor);
  result |= NoiseModelsInit(channel);
  return result;
}

int CDSControllerQ4::StaticDPCSetup(sDSCChannelInfo* info) {
  const unsigned long channel = info->channel;
  const sDSCChannelPipeline& pipe = ChannelInfoQ4Get(channel)->pipeline;
  const uint32_t selected = info->config.sensorConfig;
  const bool bySelection = pipe.defectTableSource == 2 ||
                           (pipe.defectTableSource != 1 && pipe.defectTableConfig == 0xFFFF);
  const uint32_t tableConfig = bySelection ? selected : pipe.defectTableConfig;
  int result = 0;
  sCImageSensorStaticDefecTableInfo table{};
  uint32_t count = 0;
  result |= info->captureFilter->SensorDefectTableGet(channel, tableConfig, &table, &count, nullptr,
                                                      false);
  result |= bayerProc_->DefectivePixelTableConfig(channel, &table);
  sCImageSensorStaticDefecTableInfo own{};
  result |=
      info->captureFilter->SensorDefectTableGet(channel, selected, &own, &count, nullptr, false);
  CDPCVelmo* dpc = ChannelInfoQ4Get(channel)->dpcFilter;
  if (dpc != nullptr && own.entries != nullptr) {
    result |= dpc->StaticDefectsTableSet(own.entries, own.count);
  }
  result |= bayerProc_->DefectivePixelTableConfig(channel, &own);
  return result;
}

uint32_t CDSControllerQ4::RawBitDepth(uint32_t pixelFormat) {
  switch (pixelFormat) {
    case kFEPixelFormatRaw8:
      return 8;
    case kFEPixelFormatRaw10:
      return 10;
    case kFEPixelFormatRaw12:
      return 12;
    case kFEPixelFormatRaw14:
      return 14;
    default:
      return 16;
  }
}

/// Entries 10 and 11 take entry 0 when they are empty and it is not; the service gets entry 0 and
/// the entry of the sensor mode.
int CDSControllerQ4::NoiseModelsInit(unsigned long channel) {
  sSensorNoiseModel* models = tables_[channel].noiseModels;
  auto empty = [](const sSensorNoiseModel& model) {
    uint32_t first = 0;
    std::memcpy(&first, &model, sizeof(first));
    return first == 0;
  };
  if (!empty(models[0])) {
    for (size_t n : {size_t{10}, size_t{11}}) {
      if (empty(models[n])) models[n] = models[0];
    }
  }
  CNoiseModel* service = CNoiseModel::instance;
  if (service == nullptr) return 0;
  const sDSCChannelInfo& info = *ChannelInfoGet(channel);
  const auto camera = static_cast<uint8_t>(channel);
  service->SensorNoiseModelSet(camera, info.config.sensorId, models[0], kCIspCameraConfigModeNormal,
                               false);
  const size_t mode = SensorConfigMode(ChannelInfoQ4Get(channel)->pipeline);
  if (mode < sDSCChannelTablesQ8::kNoiseModels) {
    service->SensorNoiseModelSet(camera, info.config.sensorId, models[mode],
                                 static_cast<eCIspCameraConfigModeEnum>(mode), false);
  }
  return 0;
}

void CDSControllerQ4::DMAInfo() const {
  CLogger::Log("Sys DMA info:\n");
  CLogger::Log("- SIF & STAT\n");
  for (size_t ch = 0; ch < ChannelCountGet(); ++ch) {
    CLogger::Log(" Ch: %zu\n", ch);
    const sDSCChannelInfo& info = *ChannelInfoGet(ch);
    if (info.captureFilter != nullptr) CaptureFilterOf(info.captureFilter)->Info();
    if (channelsQ4_ != nullptr && channelsQ4_[ch].statStage != nullptr) {
      channelsQ4_[ch].statStage->DMAInfo();
    }
    CLogger::Log("\n");
  }
  CLogger::Log("- RAW/RGB/YCC/BES\n");
  CLogger::Log("- FD\n");
  CLogger::Log("=============\n");
}

// The two-channel layer's own forms of what the generation replaces: the set file keeps nothing
// to restore, and the flow type, reference bit depth, processing windows and
// local tone-mapping grid are the generation's.
int CDSControllerQ4::RestoreSettingsFromSetfile(unsigned long) { return 0; }
int CDSControllerQ4::DetermineFlowType(sDSCChannelInfo*) { return 0; }
uint32_t CDSControllerQ4::GetCTFDataBitDepth(uint32_t) { return 16; }
int CDSControllerQ4::ProcWindowRegionSet(unsigned long, int) { return 0; }
int CDSControllerQ4::UpdateLTMParam(unsigned long, const q6isp::wire::sBTRect&) { return 0; }
