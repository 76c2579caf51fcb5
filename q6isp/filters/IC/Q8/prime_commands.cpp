// A rear pair's host commands: the group's capture request, the sync properties, the distortion
// queries and the start, stop and configuration hooks; everything else goes to the camera filter.
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/Distortion/CDistDrv.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualPrime.h"
#include "q6isp/filters/IC/Q8/dual_distortion.h"
#include "vrn/core/CLogger.h"
#include "vrn/link/host_memory.h"

namespace q6isp::ic {
namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/prime_commands";

/// A command's payload: the camera word, then its first argument at 16 and its second at 20.
struct CommandArguments {
  // The low 16 bits are the camera number; kGroupCameraBit instead addresses the command to the
  // whole group.
  uint64_t camera;
  uint64_t applyNow;
  uint32_t first;   ///< A property's id; CaptureNow's argument.
  uint32_t second;  ///< A property's value.
};
// The offsets are the host's layout, which ValueSet and PointerAt also rely on; a field added
// before `first` would break all three.
static_assert(offsetof(CommandArguments, first) == 16 && offsetof(CommandArguments, second) == 20);

CommandArguments ArgumentsOf(const void* arguments) {
  CommandArguments view;
  // Copied instead of cast, because the payload is an untyped block whose alignment is not known
  // here.
  std::memcpy(&view, arguments, sizeof(view));
  return view;
}

// For the distortion queries the eight bytes at 16 are one 64-bit pointer; they are the same bytes
// that property commands split into id and value.
template <typename T>
T* PointerAt(const void* arguments) {
  uint64_t word = 0;
  std::memcpy(&word, static_cast<const std::byte*>(arguments) + 16, sizeof(word));
  return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

// Writes into the caller's own block. PropertyRead returns its answers this way, and PropertyWrite
// uses it to change a value before passing the command on.
void ValueSet(void* arguments, uint32_t value) {
  std::memcpy(static_cast<std::byte*>(arguments) + offsetof(CommandArguments, second), &value,
              sizeof(value));
}

/// The host's buffer at `address` of `length` bytes, or none outside the host window.
std::optional<std::span<std::byte>> HostBuffer(const void* address, size_t length) {
  // A null address means that the host did not ask for this record.
  if (address == nullptr) return std::nullopt;
  return vrn::ResolveHostMemory(hal::Address(reinterpret_cast<uintptr_t>(address)), length);
}

}  // namespace

// Group commands are sorted out first, then the camera's. Cases that end in break do their part
// and still reach the base class; cases that return answer the command themselves.
int CImageCaptureQ8DualPrime::CmdProcessor(int kind, size_t length, size_t reply_capacity,
                                           void* arguments) {
  const CommandArguments command = ArgumentsOf(arguments);
  if ((command.camera & kGroupCameraBit) != 0) {
    if (kind != sync_code::kCaptureNow) {
      return CImageCaptureWrapper::CmdProcessor(kind, length, reply_capacity, arguments);
    }
    // Only argument 1 starts a capture; other values are acknowledged with 0 and do nothing.
    if (command.first == 1) {
      // Set before the event is posted, so the state machine finds the count when it handles the
      // capture.
      captureFrames_ = 1;
      Post(master_, sync_event::kCaptureFrame);
    }
    return 0;
  }
  const size_t camera = static_cast<size_t>(command.camera & 0xFFFF);
  switch (kind) {
    case sync_code::kCaptureStart:
      // Distortion state from an earlier run is dropped before the base class starts the capture.
      if (distortion_ != nullptr) distortion_->Reset();
      break;
    case sync_code::kCaptureStop:
      // The stored exposure and pending zoom are dropped so that the next start does not pick them
      // up. An invalid camera is logged, but the command still goes to the base class.
      if (camera < kDualCameras) {
        if (CSyncCamera* const filter = SyncCameraGet(camera)) filter->StoredAEGet() = {};
        ZoomPendingClear(camera);
      } else {
        VRN_ERROR("invalid channel %zu\n", camera);
      }
      break;
    case sync_code::kConfigurationSet: {
      // The base class goes first, because the sensor size read afterwards has to be that of the
      // new configuration.
      const int result =
          CImageCaptureWrapper::CmdProcessor(kind, length, reply_capacity, arguments);
      CSyncCamera* const filter = SyncCameraGet(camera);
      if (distortion_ != nullptr && filter != nullptr) {
        uint16_t width = 0;
        uint16_t height = 0;
        filter->ConfiguredSensorSizeGet(&width, &height);
        // The distortion driver counts by lens, not by camera number, hence the translation.
        distortion_->SetSensorSize(LensOf(camera), width, height);
      }
      return result;
    }
    case sync_code::kDistortionInfoGet:
      GetDistortionInfo(camera, PointerAt<sCICCmdDistortionInfo>(arguments));
      return 0;
    case sync_code::kDistortionDataGet:
      GetDistortionData(camera, PointerAt<sCICCmdDistortionData>(arguments));
      return 0;
    case sync_code::kPropertyWrite:
      return PropertyWrite(camera, command.first, command.second, kind, length, reply_capacity,
                           arguments);
    case sync_code::kPropertyRead:
      return PropertyRead(command.first, arguments, kind, length, reply_capacity);
    default:
      break;
  }
  return CImageCaptureWrapper::CmdProcessor(kind, length, reply_capacity, arguments);
}

// Handles the properties that the pair itself keeps and passes the others on. Some do both: the
// pair notes the change and the base class still receives the value.
int CImageCaptureQ8DualPrime::PropertyWrite(size_t camera, uint32_t property, uint32_t value,
                                            int kind, size_t length, size_t reply_capacity,
                                            void* arguments) {
  using namespace sync_property;
  // Captures by reference, so a value that ValueSet has replaced in the block is what the base
  // class reads.
  const auto passOn = [&] {
    return CImageCaptureWrapper::CmdProcessor(kind, length, reply_capacity, arguments);
  };
  switch (property) {
    case kSifSelect:
      // The selection has to come first, because the reattachment uses the camera's entry in
      // interfaces_.
      SelectSifInterface(camera, value);
      if (CSyncCamera* const filter = SyncCameraGet(camera); filter != nullptr) {
        SensorInterfaceReattach(*filter, interfaces_[camera], value);
      }
      return 0;
    case kFillerCount:
      // While the pair is synchronised a count of 0 is replaced by 3; other counts, and 0 in a
      // free-running pair, pass unchanged.
      if (value == 0 && syncState_ != 0) ValueSet(arguments, 3);
      return passOn();
    case kSyncControl:
      SyncControl(value);
      return 0;
    case kExposureRatio:
      // The value has 8 fractional bits: 384 / 256 gives a ratio of 1.5, and 256 means equal
      // exposure.
      exposureRatio_ = static_cast<float>(value) / 256.0F;
      return 0;
    case kClockMaster:
      masterCamera_ = value;
      return 0;
    case kStatsMaster:
      statsMaster_ = value;
      // Runs after the assignment because it reads statsMaster_ to choose the camera to mark.
      ReevaluateStatsMaster();
      return 0;
    case kMaxExposureRatio:
      maxExposureRatio_ = static_cast<float>(value) / 256.0F;
      return 0;
    case kGainCap:
    case kExposureCap:
      // The limits themselves are kept by the base class; the mark here makes the pair work its
      // exposure out again with them.
      if (camera < kDualCameras) records_[camera].reevaluate = 1;
      return passOn();
    case kRatioOverride:
      // Marks the second camera whichever camera the command names.
      records_[1].reevaluate = 1;
      // Reduced to 0 or 1, which is also what PropertyRead returns.
      ratioOverride_ = value != 0 ? 1 : 0;
      return 0;
    // Accepted without effect and kept from the base class.
    case kConsumed:
      return 0;
    default:
      return passOn();
  }
}

int CImageCaptureQ8DualPrime::PropertyRead(uint32_t property, void* arguments, int kind,
                                           size_t length, size_t reply_capacity) {
  using namespace sync_property;
  switch (property) {
    case kSyncControl:
      // The answer overwrites the value field at offset 20 of the caller's block.
      ValueSet(arguments, syncState_);
      return 0;
    case kRatioOverride:
      ValueSet(arguments, ratioOverride_);
      return 0;
    case kStatsMaster:
      ValueSet(arguments, statsMaster_);
      return 0;
    default:
      return CImageCaptureWrapper::CmdProcessor(kind, length, reply_capacity, arguments);
  }
}

// True when the system runs in statistics master mode with master 0; the pair's own statsMaster_
// then does not decide.
bool CImageCaptureQ8DualPrime::ConfiguratorCase() const {
  const CSystemConfigurator* const configurator = CSystemConfigurator::instance;
  return configurator != nullptr && configurator->StatsMasterModeGet() != 0 &&
         configurator->StatsMasterGet() == 0;
}

void CImageCaptureQ8DualPrime::ReevaluateStatsMaster() {
  if (ConfiguratorCase()) {
    records_[0].reevaluate = 1;
    return;
  }
  // An index outside the pair counts as 0: a value of 5 makes camera 0 the lead.
  const size_t lead = statsMaster_ < kDualCameras ? statsMaster_ : 0;
  // If the lead does not stream, the other camera is marked; `1 - lead` works only because the
  // pair has exactly two.
  records_[Streams(lead) ? lead : 1 - lead].reevaluate = 1;
}

bool CImageCaptureQ8DualPrime::Streams(size_t camera) const {
  CSyncCamera* const filter = SyncCameraGet(camera);
  return filter != nullptr && filter->SensorGet() != nullptr && filter->SensorStreamingGet();
}

// Starts or stops the pair's synchronisation, or requests a capture, by posting events to the
// master's and the slaves' state machines. The cameras' focus skip settings are changed along with
// it.
void CImageCaptureQ8DualPrime::SyncControl(uint32_t value) {
  switch (value) {
    case sync_control::kStart:
      // The second pair's sensors take their sync modes, but its machines leave again at the
      // next frame end.
      syncState_ = FirstChannelGet() != 4 ? 1 : 0;
      // Without a sensor on the clock camera no event is posted and the skip periods stay as they
      // are, though syncState_ has already been set.
      if (!HasSensor(masterCamera_)) return;
      // The clock master is triggered ahead of the slaves that will follow its sync.
      Post(master_, sync_event::kHwSyncTrigger);
      for (size_t camera = 0; camera < kDualCameras; ++camera) {
        if (masterCamera_ != camera && HasSensor(camera)) {
          Post(records_[camera].slave, sync_event::kHwSyncTrigger);
        }
      }
      for (size_t camera = 0; camera < kDualCameras; ++camera) {
        CSyncCamera* const filter = SyncCameraGet(camera);
        if (filter == nullptr) continue;
        sGroupSyncFields& sync = filter->SyncFieldsGet();
        // The statistics master gets period 1. Another camera takes its configured period, or 3 if
        // none is set: configured 5 gives 5, configured 0 gives 3.
        sync.afSkipPeriod = camera == statsMaster_             ? 1
                            : sync.afSkipConfiguredPeriod != 0 ? sync.afSkipConfiguredPeriod
                                                               : 3;
        if (camera == statsMaster_) sync.afSkipPhase = 0;
      }
      return;
    case sync_control::kStop:
      syncState_ = 0;
      for (size_t camera = 0; camera < kDualCameras; ++camera) {
        // On a stop the slaves' exits are posted before the master's, the reverse of the start.
        if (camera != masterCamera_) Post(records_[camera].slave, sync_event::kSlaveExit);
        CSyncCamera* const filter = SyncCameraGet(camera);
        if (filter == nullptr) continue;
        // Both cameras return to period 1 and phase 0, whatever the start had chosen.
        filter->SyncFieldsGet().afSkipPeriod = 1;
        filter->SyncFieldsGet().afSkipPhase = 0;
      }
      Post(master_, sync_event::kMasterExit);
      return;
    case sync_control::kCapture:
      // This capture runs with a frame count of 0, where CaptureNow sets 1; again the fields are
      // set before the event.
      captureFrames_ = 0;
      syncState_ = 3;
      Post(master_, sync_event::kCaptureFrame);
      return;
    default:
      VRN_ERROR("wrong value ! \n");
      return;
  }
}

// Fills the host's record from the sensor's calibration and then from the driver's static data. If
// the sensor, the driver or the calibration is missing, the record is left as it was.
void CImageCaptureQ8DualPrime::GetDistortionInfo(size_t camera, sCICCmdDistortionInfo* info) {
  CSyncCamera* const filter = camera < kDualCameras ? SyncCameraGet(camera) : nullptr;
  CImageSensor* const sensor = filter != nullptr ? filter->SensorGet() : nullptr;
  if (info == nullptr || sensor == nullptr || distortion_ == nullptr) return;
  if (sensor->DistCalDataGet(&calibration_) != 0) return;
  DistortionInfoFromCalibration(calibration_, *info);
  sDistStatic statics{};
  // Written second, so the static data wins where both set a field; if the query fails the
  // calibration's values stand.
  if (distortion_->GetDistortionStatic(LensOf(camera), &statics) == 0) {
    DistortionInfoFromStatic(statics, *info);
  }
}

// Fills up to three host records. The calibration is required, and without it the other two are
// not touched; parameters and extrinsic data are each optional.
void CImageCaptureQ8DualPrime::GetDistortionData(size_t camera, sCICCmdDistortionData* data) {
  CSyncCamera* const filter = camera < kDualCameras ? SyncCameraGet(camera) : nullptr;
  CImageSensor* const sensor = filter != nullptr ? filter->SensorGet() : nullptr;
  if (data == nullptr || sensor == nullptr || distortion_ == nullptr) return;
  // The three records are the host's: each is used only as a checked span of its window.
  const auto calibration = HostBuffer(data->calibration, sizeof(sDistortionCalData));
  if (!calibration || sensor->DistCalDataGet(&calibration_) != 0) return;
  std::memcpy(calibration->data(), &calibration_, sizeof(calibration_));
  if (const auto parameters = HostBuffer(data->parameters, sizeof(sDistortionParams))) {
    sDistortion lens{};
    sDistStatic statics{};
    const uint32_t which = LensOf(camera);
    // Both queries must succeed because the block combines them; otherwise the host's parameters
    // stay unwritten.
    if (distortion_->GetDistortionParams(which, &lens) == 0 &&
        distortion_->GetDistortionStatic(which, &statics) == 0) {
      const sDistortionParams block = DistortionParamsOf(lens, statics);
      std::memcpy(parameters->data(), &block, sizeof(block));
    }
  }
  if (const auto extrinsic = HostBuffer(data->extrinsic, sizeof(sExtBaseCalData))) {
    if (sensor->ExtBaseCalDataGet(&extrinsic_) == 0) {
      std::memcpy(extrinsic->data(), &extrinsic_, sizeof(extrinsic_));
      // The signs are converted in the host's copy only; extrinsic_ keeps the data as the sensor
      // delivered it.
      ExtrinsicSignsConvert(extrinsic->first<sizeof(sExtBaseCalData)>());
    } else {
      // Zeroed when the sensor has no extrinsic data, so that the host does not take old contents
      // for a result.
      std::memset(extrinsic->data(), 0, sizeof(sExtBaseCalData));
    }
  }
}

}  // namespace q6isp::ic
