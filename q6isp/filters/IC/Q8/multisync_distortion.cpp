// The rear group's lens distortion: each camera's calibration reaches the multi-camera distortion
// driver when its channel starts, with the lens pairs added once both of a pair's cameras have
// started; and the host's distortion queries (codes 178 and 183) are answered from the sensor's
// calibration records and the driver's static data.
#include <cstring>
#include <new>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/Distortion/CDistDrv.h"
#include "q6isp/drivers/Distortion/CDistMultiDrv.h"
#include "q6isp/drivers/LensCtrlDrv/Aps/distortion_lookup.h"
#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams.h"
#include "q6isp/filters/IC/Q8/dual_distortion.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/host_memory.h"

namespace q6isp::ic {
namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams";

constexpr size_t kWide = 0;
constexpr size_t kTele = 1;
constexpr size_t kSuperwide = 2;
constexpr uint32_t kPairTeleWide = 0;
constexpr uint32_t kPairWideSuperwide = 1;

/// The host's record at `address` of `length` bytes, or none outside the host window.
std::optional<std::span<std::byte>> HostRecord(const void* address, size_t length) {
  if (address == nullptr) return std::nullopt;
  return vrn::ResolveHostMemory(hal::Address(reinterpret_cast<uintptr_t>(address)), length);
}

}  // namespace

uint32_t CImageCaptureQ8MultiSyncCams::LensPairOf(size_t camera) const {
  if (distMulti_ == nullptr) return CDistMultiDrv::kNone;
  if (camera >= kRearCameras) {
    VRN_ERROR("%s: %s: Invalid param cam %u", NameGet(), "GetFirstPairByCam",
              static_cast<unsigned>(camera));
    return CDistMultiDrv::kNone;
  }
  const auto cam = static_cast<uint32_t>(camera);
  const uint32_t pair = distMulti_->GetFirstPairByCamLensType(cam, 1, false);
  return pair != CDistMultiDrv::kNone ? pair : distMulti_->GetFirstPairByCamLensType(cam, 0, false);
}

CImageSensor* CImageCaptureQ8MultiSyncCams::SensorOf(size_t camera) const {
  CImageCaptureCore* core = Core(camera);
  return core != nullptr ? core->ImageSensorGet() : nullptr;
}

void CImageCaptureQ8MultiSyncCams::DistortionCalibrate(size_t camera) {
  CImageSensor* sensor = SensorOf(camera);
  if (sensor == nullptr || distMulti_ == nullptr || LensPairOf(camera) == CDistMultiDrv::kNone) {
    return;
  }
  auto* calibration = new (std::nothrow) sDistortionCalData{};
  auto* extrinsic = new (std::nothrow) sExtBaseCalData{};
  if (calibration != nullptr && extrinsic != nullptr) {
    if (sensor->DistCalDataGet(calibration) == 0) {
      (void)distMulti_->SetCalibrationData(static_cast<uint32_t>(camera), calibration, nullptr);
    }
    const auto started = [&](size_t c) {
      return group_.RecordGet(c).captureStarted != 0 && SensorOf(c) != nullptr;
    };
    // A pair's extrinsics once both of its cameras have started: the first camera's, else the
    // second's.
    const auto pairCalibrate = [&](uint32_t pair, size_t first, size_t second, uint32_t target) {
      distMulti_->AddLensPair(pair);
      if (SensorOf(first)->ExtBaseCalDataGet(extrinsic) == 0 ||
          SensorOf(second)->ExtBaseCalDataGet(extrinsic) == 0) {
        (void)distMulti_->SetCalibrationData(pair, target, nullptr, extrinsic);
      }
    };
    if ((camera == kWide || camera == kTele) && started(kWide) && started(kTele)) {
      pairCalibrate(kPairTeleWide, kTele, kWide, static_cast<uint32_t>(kTele));
    }
    if ((camera == kWide || camera == kSuperwide) && started(kWide) && started(kSuperwide)) {
      pairCalibrate(kPairWideSuperwide, kWide, kSuperwide, static_cast<uint32_t>(kWide));
    }
  }
  delete calibration;
  delete extrinsic;
}

void CImageCaptureQ8MultiSyncCams::GetDistortionInfo(size_t camera, sCICCmdDistortionInfo* info) {
  if (info == nullptr) {
    VRN_ERROR("%s: Invalid NULL info param", NameGet());
    return;
  }
  if (camera >= kRearCameras) {
    VRN_ERROR("%s: Camera %u out of range", NameGet(), static_cast<unsigned>(camera));
    return;
  }
  CImageSensor* sensor = SensorOf(camera);
  if (sensor == nullptr) {
    VRN_ERROR("%s: IC instance or sensor instance missing", NameGet());
  } else if (auto* calibration = new (std::nothrow) sDistortionCalData{}) {
    if (sensor->DistCalDataGet(calibration) == 0) {
      DistortionInfoFromCalibration(*calibration, *info);
    } else {
      VRN_ERROR("%s: Distortion data get failed for %s", NameGet(), Core(camera)->NameGet());
    }
    delete calibration;
  }
  if (distMulti_ == nullptr) {
    VRN_ERROR("%s: Distortion multi driver not instantiated!", NameGet());
    return;
  }
  sDistStatic statics{};
  if (GetDistortionStaticByCam(distMulti_, static_cast<eDistMultiDrvCam>(camera), &statics) == 0 &&
      statics.extrinsicValid != 0) {
    DistortionInfoFromStatic(statics, *info);
  }
}

void CImageCaptureQ8MultiSyncCams::GetDistortionData(size_t camera, sCICCmdDistortionData* data) {
  if (data == nullptr) {
    VRN_ERROR("%s: Invalid NULL data param", NameGet());
    return;
  }
  if (camera >= kRearCameras) {
    VRN_ERROR("%s: Camera %u out of range", NameGet(), static_cast<unsigned>(camera));
    return;
  }
  CImageSensor* sensor = SensorOf(camera);
  if (sensor == nullptr) {
    VRN_ERROR("%s: IC instance or sensor instance missing", NameGet());
    return;
  }
  // The three records are the host's: each is written only as a checked span of its window.
  if (const auto calibration = HostRecord(data->calibration, sizeof(sDistortionCalData))) {
    auto* record = reinterpret_cast<sDistortionCalData*>(calibration->data());
    if (sensor->DistCalDataGet(record) != 0) {
      std::memset(calibration->data(), 0, calibration->size());
      VRN_ERROR("%s: Distortion data get failed for %s", NameGet(), Core(camera)->NameGet());
    }
  }
  if (const auto extrinsic = HostRecord(data->extrinsic, sizeof(sExtBaseCalData))) {
    auto* record = reinterpret_cast<sExtBaseCalData*>(extrinsic->data());
    if (sensor->ExtBaseCalDataGet(record) == 0) {
      ExtrinsicSignsConvert(extrinsic->first<sizeof(sExtBaseCalData)>());
    } else {
      std::memset(extrinsic->data(), 0, extrinsic->size());
      VRN_ERROR("%s: Extrinsic data get failed for %s", NameGet(), Core(camera)->NameGet());
    }
  }
  if (distMulti_ == nullptr) {
    VRN_ERROR("%s: Distortion multi driver not instantiated!", NameGet());
    return;
  }
  const auto parameters = HostRecord(data->parameters, sizeof(sDistortionParams));
  if (!parameters) {
    VRN_ERROR("%s: %s: Invalid param cam %u data %p", NameGet(), "GetDistortionParamsByCam",
              static_cast<unsigned>(camera), static_cast<void*>(data->parameters));
    VRN_ERROR("%s: Distortion params get failed on cam %u", NameGet(),
              static_cast<unsigned>(camera));
    return;
  }
  const uint32_t pair = LensPairOf(camera);
  const auto cam = static_cast<uint32_t>(camera);
  const uint32_t lensType =
      distMulti_->GetFirstPairByCamLensType(cam, 1, false) != CDistMultiDrv::kNone ? 1 : 0;
  CDistDrv* driver = pair != CDistMultiDrv::kNone ? distMulti_->Pair(pair) : nullptr;
  sDistortion lens{};
  if (driver == nullptr || driver->GetDistortionParams(lensType, &lens) != 0) {
    VRN_ERROR("Get param failed");
    VRN_ERROR("%s: Distortion params get failed on cam %u", NameGet(), cam);
    return;
  }
  sDistStatic statics{};
  const bool found =
      GetDistortionStaticByCam(distMulti_, static_cast<eDistMultiDrvCam>(camera), &statics) == 0;
  sDistortionParams block = DistortionParamsOf(lens, statics);
  // Without a valid static record its values stay out of the answer.
  if (!found || statics.extrinsicValid == 0)
    std::memset(block.staticValues, 0, sizeof block.staticValues);
  if (!found) block.staticWord0 = 0;
  std::memcpy(parameters->data(), &block, sizeof block);
}

}  // namespace q6isp::ic
