// The rear group's own capture commands: configuration, start and stop hooks, the group's
// properties, the synchronised capture request and the master/slave parameters. Every other
// command, and every property the group does not keep, goes to the camera's core filter.
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/Distortion/CDistDrv.h"
#include "q6isp/drivers/Distortion/CDistMultiDrv.h"
#include "q6isp/drivers/FE/CDMADrv.h"
#include "q6isp/drivers/FE/CSensorInterface.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/host_memory.h"

namespace q6isp::ic {
namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams";

/// The capture codes the group looks at.
namespace code {
inline constexpr int kConfigurationSet = 4;
inline constexpr int kCaptureStart = 7;
inline constexpr int kCaptureStop = 9;
inline constexpr int kPropertyWrite = 89;
inline constexpr int kPropertyRead = 90;
inline constexpr int kCaptureNow = 154;
inline constexpr int kDistortionInfoGet = 178;
inline constexpr int kDistortionDataGet = 183;
inline constexpr int kMasterSlaveParamsSet = 214;
}  // namespace code

sCICCommandArea& AreaOf(void* arguments) { return *static_cast<sCICCommandArea*>(arguments); }

template <typename Record>
Record& ArgumentsAs(void* arguments) {
  static_assert(sizeof(Record) <= sizeof(sCICCommandArea::arguments));
  return *reinterpret_cast<Record*>(AreaOf(arguments).arguments);
}

/// The host record that a command's first argument points to, when it lies in the host window.
template <typename Record>
std::optional<std::span<std::byte>> HostRecordOf(void* arguments) {
  uint64_t word = 0;
  std::memcpy(&word, AreaOf(arguments).arguments, sizeof word);
  if (word == 0) return std::nullopt;
  return vrn::ResolveHostMemory(hal::Address(static_cast<uintptr_t>(word)), sizeof(Record));
}

}  // namespace

void CImageCaptureQ8MultiSyncCams::LogInvalidChannel(int64_t channel) const {
  VRN_ERROR("invalid ch %d in MultiSyncCams", static_cast<int>(channel));
}

int CImageCaptureQ8MultiSyncCams::CmdProcessor(int kind, size_t length, size_t replyCapacity,
                                               void* arguments) {
  // The wrapper's own commands (bindings, waits, session status) name no host channel here.
  if (kind < 0) {
    return CImageCaptureMultiCamWrapper::CmdProcessor(kind, length, replyCapacity, arguments);
  }
  // A command without a channel names its core filter's channel in its first byte alone.
  const uint64_t word = CICCommandCarriesChannel(static_cast<eCICCmd>(kind))
                            ? AreaOf(arguments).channel.get()
                            : NoChannelCameraWord(AreaOf(arguments).channel);
  if ((word & kGroupCameraBit) != 0) {
    if (kind == code::kCaptureNow) return CaptureNow(word, kind, length, replyCapacity, arguments);
    LogInvalidChannel(static_cast<int64_t>(word));
    return -1;
  }
  const int camera = RearCameraOf(word);
  if (camera < 0) {
    LogInvalidChannel(static_cast<int64_t>(word));
    return -1;
  }
  const auto c = static_cast<size_t>(camera);
  switch (kind) {
    case code::kConfigurationSet:
      return ConfigurationSet(c, kind, length, replyCapacity, arguments);
    case code::kCaptureStart:
      return CaptureStart(c, kind, length, replyCapacity, arguments);
    case code::kCaptureStop:
      return CaptureStop(c, kind, length, replyCapacity, arguments);
    case code::kPropertyWrite:
      return PropertyWrite(c, kind, length, replyCapacity, arguments);
    case code::kPropertyRead:
      return PropertyRead(kind, length, replyCapacity, arguments);
    case code::kCaptureNow:
      return CaptureNow(word, kind, length, replyCapacity, arguments);
    case code::kDistortionInfoGet: {
      // The answer lies in host memory: it is written only inside the host window.
      const auto info = HostRecordOf<sCICCmdDistortionInfo>(arguments);
      GetDistortionInfo(c, info ? reinterpret_cast<sCICCmdDistortionInfo*>(info->data()) : nullptr);
      return 0;
    }
    case code::kDistortionDataGet: {
      // The record of three host pointers is copied out once; each is checked where it is used.
      const auto record = HostRecordOf<sCICCmdDistortionData>(arguments);
      sCICCmdDistortionData data{};
      if (record) std::memcpy(&data, record->data(), sizeof data);
      GetDistortionData(c, record ? &data : nullptr);
      return 0;
    }
    case code::kMasterSlaveParamsSet:
      return group_.MasterSlaveParamsSet(ArgumentsAs<sCICMasterSlaveArguments>(arguments));
    default:
      return CImageCaptureMultiCamWrapper::CmdProcessor(kind, length, replyCapacity, arguments);
  }
}

int CImageCaptureQ8MultiSyncCams::ConfigurationSet(size_t camera, int kind, size_t length,
                                                   size_t replyCapacity, void* arguments) {
  const int result =
      CImageCaptureMultiCamWrapper::CmdProcessor(kind, length, replyCapacity, arguments);
  CImageCaptureCore* core = Core(camera);
  CImageSensor* sensor = core != nullptr ? core->ImageSensorGet() : nullptr;
  if (sensor == nullptr) return result;
  const sCImageSensorConfig* config = sensor->ConfigGet(sensor->CurrentConfigGet());
  if (config != nullptr) group_.GroupFrameRateTake(config->maxFrameRate);
  if (distMulti_ != nullptr && LensPairOf(camera) != CDistMultiDrv::kNone) {
    // The lens sees the configuration's image region (half the lines with a second readout).
    q6isp::wire::sBTRect region{};
    sensor->ImageDataRegionGet(sensor->CurrentConfigGet(), &region);
    (void)distMulti_->SetSensorSize(static_cast<uint32_t>(camera),
                                    static_cast<uint16_t>(region.width.get()),
                                    static_cast<uint16_t>(region.height.get()));
  }
  return result;
}

int CImageCaptureQ8MultiSyncCams::CaptureStart(size_t camera, int kind, size_t length,
                                               size_t replyCapacity, void* arguments) {
  group_.CaptureStart(camera);
  if (CImageCaptureCore* core = Core(camera)) core->GroupFrameRateSet(group_.GroupFrameRateGet());
  const uint32_t pair = LensPairOf(camera);
  if (pair != CDistMultiDrv::kNone) {
    if (CDistDrv* driver = distMulti_->Pair(pair)) {
      driver->Reset();
    } else {
      VRN_ERROR("%s: %s: Pair %u %s not instantiated", NameGet(), "Reset", pair,
                pair == 0 ? "TeleWide" : "WideSWide");
    }
  }
  return CImageCaptureMultiCamWrapper::CmdProcessor(kind, length, replyCapacity, arguments);
}

int CImageCaptureQ8MultiSyncCams::CaptureStop(size_t camera, int kind, size_t length,
                                              size_t replyCapacity, void* arguments) {
  ZoomPendingClear(camera);
  if (group_.CaptureStop(camera)) {
    lensPair_ = CDistMultiDrv::kNone;
    for (size_t i = 0; i < kRearCameras; ++i) {
      if (CImageCaptureCore* core = Core(i)) core->StopStateSet(q6isp::core::eStopState::kNone);
    }
  }
  return CImageCaptureMultiCamWrapper::CmdProcessor(kind, length, replyCapacity, arguments);
}

int CImageCaptureQ8MultiSyncCams::PropertyWrite(size_t camera, int kind, size_t length,
                                                size_t replyCapacity, void* arguments) {
  auto& property = ArgumentsAs<sCICPropertyArguments>(arguments);
  const uint32_t id = property.property;
  const uint32_t value = property.value;
  if (id == multisync_property::kSifSelect) {
    SelectSifInterface(camera, value);
    if (CImageCaptureCore* core = Core(camera)) {
      core->SifIndexSet(value);
      cameraInterface& interfaces = interfaces_[camera];
      auto* sif = static_cast<CSensorInterface*>(interfaces.sensorInterface);
      interfaces.outputDma = sif != nullptr ? sif->OutputDMAGet() : nullptr;
      (void)core->AttachDevice(kDeviceSensorController, interfaces.sensorInterface);
      (void)core->AttachDevice(kDeviceDmaOut, interfaces.outputDma);
    }
    return 0;
  }
  if (id == multisync_property::kManualExposureFlag) {
    if (CImageCaptureCore* core = Core(camera)) core->manualExposureFlag = value != 0 ? 1 : 0;
    return 0;
  }
  if (group_.PropertyWrite(camera, id, property.value) == CMultiSyncGroup::Property::kTaken) {
    return 0;
  }
  return CImageCaptureMultiCamWrapper::CmdProcessor(kind, length, replyCapacity, arguments);
}

int CImageCaptureQ8MultiSyncCams::PropertyRead(int kind, size_t length, size_t replyCapacity,
                                               void* arguments) {
  auto& property = ArgumentsAs<sCICPropertyArguments>(arguments);
  uint32_t value = 0;
  if (group_.PropertyRead(property.property, &value)) {
    property.value = value;
    return 0;
  }
  return CImageCaptureMultiCamWrapper::CmdProcessor(kind, length, replyCapacity, arguments);
}

int CImageCaptureQ8MultiSyncCams::CaptureNow(uint64_t channelWord, int kind, size_t length,
                                             size_t replyCapacity, void* arguments) {
  if ((channelWord & kGroupCameraBit) == 0) {
    return CImageCaptureMultiCamWrapper::CmdProcessor(kind, length, replyCapacity, arguments);
  }
  uint32_t value = 0;
  std::memcpy(&value, AreaOf(arguments).arguments, sizeof value);
  if (value == 1) {
    group_.CaptureNowRequest();
    MachinePost(multisync_event::kCaptureFrame);
  }
  return 0;
}

}  // namespace q6isp::ic
