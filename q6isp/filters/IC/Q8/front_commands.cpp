// The front pair's host commands: the group's capture request, the sync properties, and the
// start and stop hooks; everything else goes to the camera filter.
#include <cstring>

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualFront.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

// Sorts host commands by the camera word that opens their payload: the group bit leads to the
// one-frame capture request, a plain camera number to start, stop and property handling.
// Properties consumed here change sync members that signal routing also reads, such as syncState_,
// or post events to the state machines. Start and stop do their sync part first and then still
// reach CImageCaptureWrapper, as do commands and properties not consumed here.
constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/front_commands";

/// A property command's payload: the camera word, then the id at 16 and the value at 20.
struct PropertyArguments {
  uint64_t camera;
  uint64_t applyNow;
  uint32_t property;
  uint32_t value;
};
// PropertyWrite and PropertyRead store values back into the caller's payload at these offsets, so
// the layout must not shift.
static_assert(offsetof(PropertyArguments, property) == 16 &&
              offsetof(PropertyArguments, value) == 20);

PropertyArguments PropertyOf(const void* arguments) {
  PropertyArguments property;
  std::memcpy(&property, arguments, sizeof(property));
  return property;
}

uint32_t WordAt(const void* arguments, size_t offset) {
  uint32_t word = 0;
  std::memcpy(&word, static_cast<const std::byte*>(arguments) + offset, sizeof(word));
  return word;
}

}  // namespace

int CImageCaptureQ8DualFront::CmdProcessor(int kind, size_t length, size_t reply_capacity,
                                           void* arguments) {
  uint64_t word = 0;
  std::memcpy(&word, arguments, sizeof(word));
  if ((word & kGroupCameraBit) != 0) {
    if (kind == sync_code::kCaptureNow) return GroupCommand(kind, arguments);
    return CImageCaptureWrapper::CmdProcessor(kind, length, reply_capacity, arguments);
  }
  // The low 16 bits are not range-checked here, so code that indexes records_ or interfaces_ with
  // them compares against kDualCameras first.
  const size_t camera = static_cast<size_t>(word & 0xFFFF);
  switch (kind) {
    case sync_code::kCaptureStart:
      TriggerSyncStart();
      break;
    case sync_code::kCaptureStop:
      // syncState_ survives this stop, so PropertyRead still reports the mode; SyncControl's stop
      // is the one that clears it.
      if (syncState_ != 0) SyncStop(/*clearState=*/false);
      if (camera < kDualCameras) {
        ZoomPendingClear(camera);
        startupCountdown_ = 0;
      }
      break;
    case sync_code::kPropertyWrite: {
      const PropertyArguments property = PropertyOf(arguments);
      return PropertyWrite(camera, property.property, property.value, kind, length, reply_capacity,
                           arguments);
    }
    case sync_code::kPropertyRead:
      return PropertyRead(camera, PropertyOf(arguments).property, arguments, kind, length,
                          reply_capacity);
    default:
      break;
  }
  return CImageCaptureWrapper::CmdProcessor(kind, length, reply_capacity, arguments);
}

int CImageCaptureQ8DualFront::GroupCommand(int /*kind*/, const void* arguments) {
  // CaptureNow with argument 1: one frame of synchronised capture.
  if (WordAt(arguments, offsetof(PropertyArguments, property)) != 1) return 0;
  // Set before the event is posted, so the count is in place when the machine handles it.
  captureFrames_ = 1;
  Post(master_, sync_event::kCaptureFrame);
  return 0;
}

int CImageCaptureQ8DualFront::PropertyWrite(size_t camera, uint32_t property, uint32_t value,
                                            int kind, size_t length, size_t reply_capacity,
                                            void* arguments) {
  using namespace sync_property;
  // Forwards the payload itself, not the decoded value, so a changed value must be written into
  // the payload first.
  const auto passOn = [&] {
    return CImageCaptureWrapper::CmdProcessor(kind, length, reply_capacity, arguments);
  };
  switch (property) {
    case kSifSelect:
      SifSelect(camera, value);
      return 0;
    case kFillerCount:
      // While the pair is synchronised a count of 0 becomes 1 in the payload; other counts pass
      // unchanged.
      if (value == 0 && syncState_ != 0) {
        const uint32_t synced = 1;
        std::memcpy(static_cast<std::byte*>(arguments) + offsetof(PropertyArguments, value),
                    &synced, sizeof(synced));
      }
      return passOn();
    case kSyncControl:
      SyncControl(value);
      return 0;
    case kExposureRatio:
      // The value is 8.8 fixed point: 384 gives 1.5.
      exposureRatio_ = static_cast<float>(value) / 256.0F;
      return 0;
    case kClockMaster:
      // Another value is logged but still returns 0, and camera 0 stays clock master either way.
      if (value != 2) VRN_ERROR("Unsupported clock master %d", static_cast<int>(value));
      clockMaster_ = 0;
      return 0;
    case kStatsMaster:
      // Value 3 picks camera 1 and anything else camera 0; PropertyRead returns this index, not
      // the value written.
      statsMaster_ = value == 3 ? 1 : 0;
      return 0;
    case kMaxExposureRatio:
      maxExposureRatio_ = static_cast<float>(value) / 256.0F;
      return 0;
    case kGainCap:
    case kExposureCap:
      // The wrapper still needs the cap itself, so the record is only marked for reevaluation and
      // the command goes on.
      if (camera < kDualCameras) records_[camera].reevaluate = 1;
      return passOn();
    case kRatioOverride:
      // Camera 1's record is marked whichever camera the command names.
      records_[1].reevaluate = 1;
      ratioOverride_ = value != 0 ? 1 : 0;
      return 0;
    case kConsumed:
      return 0;
    default:
      return passOn();
  }
}

int CImageCaptureQ8DualFront::PropertyRead(size_t /*camera*/, uint32_t property, void* arguments,
                                           int kind, size_t length, size_t reply_capacity) {
  using namespace sync_property;
  uint32_t value = 0;
  switch (property) {
    case kSyncControl:
      value = syncState_;
      break;
    case kRatioOverride:
      value = ratioOverride_;
      break;
    case kStatsMaster:
      value = statsMaster_;
      break;
    default:
      return CImageCaptureWrapper::CmdProcessor(kind, length, reply_capacity, arguments);
  }
  // The answer replaces the value field of the caller's own payload.
  std::memcpy(static_cast<std::byte*>(arguments) + offsetof(PropertyArguments, value), &value,
              sizeof(value));
  return 0;
}

void CImageCaptureQ8DualFront::SifSelect(size_t camera, uint32_t index) {
  SelectSifInterface(camera, index);
  CSyncCamera* const filter = SyncCameraGet(camera);
  // The interface selection above runs regardless; reattaching needs both a filter and a camera of
  // the pair.
  if (filter != nullptr && camera < kDualCameras) {
    SensorInterfaceReattach(*filter, interfaces_[camera], index);
  }
}

void CImageCaptureQ8DualFront::SyncControl(uint32_t value) {
  switch (value) {
    case sync_control::kStart:
    case sync_control::kStartOwnRate:
      // The mode is stored even when the clock master has no sensor yet; a later kCaptureStart
      // then calls TriggerSyncStart.
      syncState_ = value == sync_control::kStart ? 1 : 2;
      if (HasSensor(clockMaster_)) TriggerSyncStart();
      return;
    case sync_control::kStop:
      SyncStop(/*clearState=*/true);
      return;
    case sync_control::kCapture:
      // A count of 0 sets this request apart from the group command, which posts the same event
      // with a count of 1.
      captureFrames_ = 0;
      syncState_ = 3;
      Post(master_, sync_event::kCaptureFrame);
      return;
    default:
      VRN_ERROR("wrong value ! \n");
      return;
  }
}

void CImageCaptureQ8DualFront::SyncStop(bool clearState) {
  if (clearState) syncState_ = 0;
  for (size_t camera = 0; camera < kDualCameras; ++camera) {
    // Posted before the filter check, so a slave machine gets its exit even without a filter. The
    // master's exit follows once both cameras are done.
    if (camera != masterCamera_) Post(records_[camera].slave, sync_event::kSlaveExit);
    CSyncCamera* const filter = SyncCameraGet(camera);
    if (filter == nullptr) continue;
    filter->SyncFieldsGet().afSkipPeriod = 1;
    filter->SyncFieldsGet().afSkipPhase = 0;
  }
  Post(master_, sync_event::kMasterExit);
}

}  // namespace q6isp::ic
