// The generation's remaining configuration operations: a reprocessed frame's metadata, data
// files, diagnosis, the statistics pipe and the temporal filter's bit depth.
#include <cstring>
#include <optional>
#include <span>

#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/bases/sensor_tuning_records.h"
#include "q6isp/common/imageflow/Q8/CImageFlowQ8.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"
#include "q6isp/controller/target/Q8/reprocess_metadata.h"
#include "q6isp/drivers/LensCtrlDrv/CLensCtrlDrv.h"
#include "q6isp/filters/AlgoControl/CAlgoControl.h"
#include "q6isp/filters/AlgoControl/CAlgoControlProc.h"
#include "q6isp/filters/FESTAT/CFEStat.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/LensController/CLensController.h"
#include "q6isp/filters/PDAF/engine/PDAFSensor.h"
#include "q6isp/filters/PDE/CPDEProc.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/stream_commands.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/host_memory.h"

namespace {

constexpr const char* kLogSource = "q6isp/controller/target/Q8/channel_config";
constexpr const char* kFailedText = "--- FAILED!!!";
constexpr uint32_t kDiagnosisInfo = 2;
constexpr uint32_t kCtfBits = 16;

/// Data file type 6: the projector's calibrated current, then its serial number.
constexpr size_t kSerialOffset = 2;
constexpr size_t kSerialBytes = 18;
constexpr size_t kProjectorFileBytes = kSerialOffset + kSerialBytes;
/// Type 7: the count of parameters at 60, the parameters from 64.
constexpr size_t kParameterCountOffset = 60;
constexpr size_t kParametersOffset = 64;
constexpr size_t kParameterBytes = 4;

}  // namespace

int CDSControllerQ8::ProcessDataFile(uint32_t channel, void* command) {
  const auto& file = *static_cast<const q6isp::wire::sCIspCmdChDataFileLoad*>(command);
  const uint32_t type = file.fileType;
  const uint32_t address = file.address;
  const uint32_t size = file.size;
  Print("[%s] CH = 0x%x  Data File Load [%d %d] %x\n", NameGet(), channel, type, size, address);
  sDSCChannelInfo* info = ChannelInfoGet(channel);
  if (info == nullptr) return -1;
  CICBase& capture = *info->captureFilter;
  if (type >= 0x100 && type <= 0x1FF) {
    return depthFilter_ != nullptr ? depthFilter_->HalvexSetRef(command) : 0;
  }
  if (type >= 512 && type <= 544) return FocusTestScript(channel, file, true);
  switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
      return 0;
    case 5:
      return capture.SensorSecureBootSequenceSet(channel, address, size);
    case 6:
      return ProjectorCalibrationLoad(channel, file);
    case 7:
      return ProjectorParametersLoad(channel, file);
    case 16:
      return FocusTestScript(channel, file, false);
    case 17:
      return capture.ProjectorScriptSet(channel, size, address);
    case 18:
      if (ChannelInfoQ4Get(channel)->lifecycle.hold == 0) {
        ChannelInfoQ4Get(channel)->dataFileAddress = address;
        ChannelInfoQ4Get(channel)->dataFileSize = size;
      }
      return 0;
    case 19:
      return depthFilter_ != nullptr ? depthFilter_->HalvexSetSpotDB(command) : 0;
    case 255:
      return DepthCalibrationLoad(file, command);
    default:
      return -1;
  }
}

int CDSControllerQ8::FocusTestScript(uint32_t channel,
                                     const q6isp::wire::sCIspCmdChDataFileLoad& file, bool append) {
  if (lensController == nullptr) return 0;
  CLensCtrlDrv* driver = lensController->LensCtrlDrvGet(channel);
  if (driver == nullptr) return 0;
  return driver->CmdAFTestScriptSet(channel, file.size, file.address, append);
}

int CDSControllerQ8::ProjectorCalibrationLoad(uint32_t channel,
                                              const q6isp::wire::sCIspCmdChDataFileLoad& file) {
  // A file too short for the serial number names no projector.
  if (file.size < kProjectorFileBytes) return -1;
  vrn::ScopedHostRecord record(hal::Address(file.address), kProjectorFileBytes);
  if (!record) return -1;
  const std::span<std::byte> bytes = record.bytes();
  char serial[kSerialBytes + 1] = {};
  std::memcpy(serial, bytes.data() + kSerialOffset, kSerialBytes);
  CICBase& capture = *ChannelInfoGet(channel)->captureFilter;
  int result = capture.ProjectorSerialNumSet(channel, 0, serial, kSerialBytes);
  Print("[%s] CH = 0x%x DataFile Vosmere SN %u %s\n", NameGet(), channel,
        static_cast<unsigned>(kSerialBytes), result != 0 ? kFailedText : "");
  if (result != 0) return result;
  uint16_t current = 0;
  std::memcpy(&current, bytes.data(), sizeof(current));
  unsigned int currents[2] = {current, 0};
  result = capture.ProjectorCalCurrentSet(channel, currents);
  Print("[%s] CH = 0x%x DataFile Calibrated Current[2] %u %s\n", NameGet(), channel,
        static_cast<unsigned>(current), result != 0 ? kFailedText : "");
  return result;
}

int CDSControllerQ8::ProjectorParametersLoad(uint32_t channel,
                                             const q6isp::wire::sCIspCmdChDataFileLoad& file) {
  if (file.size < kParametersOffset) return -1;
  vrn::ScopedHostRecord record(hal::Address(file.address), file.size);
  if (!record) return -1;
  const std::span<std::byte> bytes = record.bytes();
  uint32_t count = 0;
  std::memcpy(&count, bytes.data() + kParameterCountOffset, sizeof(count));
  // The count may not reach past the file.
  if (count > (file.size - kParametersOffset) / kParameterBytes) return -1;
  const int result = ChannelInfoGet(channel)->captureFilter->BrindoParamsSet(
      channel, count, bytes.data() + kParametersOffset);
  Print("[%s] CH = 0x%x DataFile Calibrated Params %s\n", NameGet(), channel,
        result != 0 ? kFailedText : "");
  return result;
}

int CDSControllerQ8::DepthCalibrationLoad(const q6isp::wire::sCIspCmdChDataFileLoad& file,
                                          void* command) {
  const int result = depthFilter_ != nullptr ? depthFilter_->HalvexSetCalib(command) : 0;
  sDSCChannelInfo& first = *ChannelInfoGet(0);
  if (ChannelInfoQ4Get(0)->lifecycle.calibrationConsumer && first.captureFilter != nullptr) {
    vrn::ScopedHostRecord record(hal::Address(file.address), sizeof(q6isp::sCameraCalibrationData));
    if (record) {
      q6isp::sCameraCalibrationData data{};
      std::memcpy(&data, record.bytes().data(), sizeof(data));
      first.captureFilter->CameraCalibrationDataSet(0, &data);
    }
  }
  return result;
}

int CDSControllerQ8::PerformDiagnosis(sDSCChannelInfo* info, eCIspDiagMode mode, uint32_t) {
  if (static_cast<uint32_t>(mode) != kDiagnosisInfo) return -1;
  if (faceNetwork_ != nullptr) reinterpret_cast<CObject*>(faceNetwork_)->Info();
  if (info->aeFilter != nullptr) reinterpret_cast<CObject*>(info->aeFilter)->Info();
  return 0;
}

int CDSControllerQ8::RawReprocessConfigurationUpdate(sDSCChannelInfo* info,
                                                     q6isp::wire::sCIspMetaDataShared* meta,
                                                     bool changed) {
  const unsigned long channel = info->channel;
  const uint32_t metaSize = info->captureFilter->MetaDataSizeGet(channel);
  const reprocess::Metadata metadata(std::span(reinterpret_cast<const std::byte*>(meta), metaSize));
  int result = 0;
  const std::optional<uint8_t> sideBySide = metadata.SideBySide();
  if (sideBySide.has_value() && (*sideBySide != 0) != info->zoom.sbsEnable) {
    info->zoom.sbsEnable = *sideBySide != 0;
    changed = true;
  }
  result |= NoiseReductionApply(*info, metadata);
  info->captureFilter->SBSEnable(channel, info->zoom.sbsEnable);
  result |= algoControl_->SBSEnable(channel, info->zoom.sbsEnable);
  result |= besProc_->OutputStreamEnable(channel, 0, true, 0);
  if (metadata.Overrun() != 0) {
    VRN_ERROR("metadata section at %u leaves the %zu bytes of metadata", metadata.Overrun(),
              metadata.Size());
  }
  result |= CDSControllerQ4::RawReprocessConfigurationUpdate(info, meta, changed);
  return result;
}

int CDSControllerQ8::NoiseReductionApply(sDSCChannelInfo& info,
                                         const reprocess::Metadata& metadata) {
  const unsigned long channel = info.channel;
  int result = 0;
  const std::optional<reprocess::NoiseReduction> nr = metadata.NoiseReductionGet();
  if (nr.has_value() && nr->version >= reprocess::kMultiBandVersion) {
    for (uint32_t useCase = 0; useCase < reprocess::kUseCases; ++useCase) {
      const reprocess::NoiseReductionCase& c = nr->cases[useCase];
      if (c.mode != 1) continue;
      const int buffers = flowQ8_->RequestMBNRBuffers(channel, info.zoom.fsclOutputSize[0],
                                                      info.zoom.fsclOutputSize[1]);
      result |= buffers;
      if (buffers != 0) continue;
      const auto kind = static_cast<eCIspNoiseReductionUseCase>(useCase);
      result |=
          algoControl_->MBNREnable(channel, static_cast<eCIspMBNRMode>(c.mode), c.flag != 0, kind);
      for (uint8_t band = 0; band < reprocess::kBands; ++band) {
        result |= algoControl_->MBNRConfig(channel, c.bands[band][0], c.bands[band][1], band, kind);
      }
    }
  }
  if (nr.has_value()) {
    const std::optional<uint8_t> flag = metadata.RawNoiseFlag();
    result |= algoControl_->RNFStrengthSet(
        channel, nr->rnfStrength,
        static_cast<eCIspNoiseReductionUseCase>(flag.has_value() ? *flag : 1));
  }
  return result;
}

int CDSControllerQ8::FEStatPipeInit(unsigned long channel, int pipe, CFEStat* statistics) {
  int result = CDSControllerQ4::FEStatPipeInit(channel, pipe, statistics);
  sDSCChannelInfo& info = *ChannelInfoGet(channel);
  PDAF::Sensor sensor{};
  info.captureFilter->PDAFInfoGet(channel, static_cast<int>(info.config.sensorConfig), &sensor);
  result |= statistics->PDPInfoSet(sensor);
  if (CTuningParamService::instance == nullptr) return result;
  CSensorTuningParam* tuning =
      CTuningParamService::instance->ChannelTuningParams(static_cast<uint32_t>(channel));
  if (tuning == nullptr) return result;
  const sSIFBinningConfig* binning =
      tuning->IspConfigurationParamGet(static_cast<unsigned short>(info.config.sensorConfig));
  if (binning == nullptr) return result;
  const uint32_t sx = binning->horizontalBinning;
  const uint32_t sy = binning->verticalBinning;
  result |= statistics->PreScaleSet(0x10000u >> sx, 0x10000u >> sy,
                                    static_cast<unsigned short>(info.zoom.rawImageWidth >> sx),
                                    static_cast<unsigned short>(info.zoom.rawImageHeight >> sy));
  return result;
}

uint32_t CDSControllerQ8::GetCTFDataBitDepth(uint32_t) { return kCtfBits; }
