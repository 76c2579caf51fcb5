// The rear group wrapper's life, its cameras' interface drivers, the "MASTER" machine and the
// roles' view of each core filter.
#include "q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams.h"

#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/Distortion/CDistMultiDrv.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/Q8/dual_sync.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

using Group = CImageCaptureQ8MultiSyncCams;

/// The machine's creation arguments, passed to the framework as they stand.
constexpr size_t kMachineRing = 32;
constexpr int kMachineDebugLevel = 10;

}  // namespace

// The trigger moves the machine from Idle to Synchronised, each CaptureFrame runs its action and
// stays there, and Exit returns it to Idle. Idle lists only the trigger, so the capture and exit
// actions belong to a synchronised group. The actions are thin members of the wrapper that forward
// to group_, where the work is done.
const sCFSMElem CImageCaptureQ8MultiSyncCams::MultiSyncFSMDefinition[] = {
    fsm::Begin("MultiSyncFSMDefinition"),
    fsm::State(multisync_state::kIdle, "Idle"),
    fsm::On(multisync_event::kHwSyncTrigger, "HwSyncTrigger", multisync_state::kSynchronised,
            "Synchronised", fsm::Action<&Group::FSMMultiSyncHWSyncTrigger>),
    fsm::State(multisync_state::kSynchronised, "Synchronised"),
    fsm::On(multisync_event::kCaptureFrame, "CaptureFrame", multisync_state::kSynchronised,
            "Synchronised", fsm::Action<&Group::FSMMultiSyncCaptureFrame>),
    fsm::On(multisync_event::kExit, "Exit", multisync_state::kIdle, "Idle",
            fsm::Action<&Group::FSMMultiSyncExit>),
    fsm::End(),
};

CImageCaptureQ8MultiSyncCams::CImageCaptureQ8MultiSyncCams(const char* name, CObject* parent,
                                                           int priority, size_t baseChannel,
                                                           size_t cameraCount)
    : CImageCaptureMultiCamWrapper(name, parent, priority, baseChannel, cameraCount) {
  // A camera joins the roles once its core filter is installed.
  for (size_t i = 0; i < kRearCameras; ++i) group_.RecordGet(i).wrapper = this;
  // The machine gets this wrapper as its record, which the table's actions need as their object.
  machine_ = CFSM::instance->Create(MultiSyncFSMDefinition, "MASTER", this, multisync_state::kIdle,
                                    kMachineRing, kMachineDebugLevel);
  // The distortion driver is shared through a static pointer: the first wrapper creates it with
  // itself as parent, and a later one takes the existing driver.
  if (CDistMultiDrv::ms_distMultiDrv == nullptr) {
    CDistMultiDrv::ms_distMultiDrv = new CDistMultiDrv("DistMultiDrv", this);
  }
  distMulti_ = CDistMultiDrv::ms_distMultiDrv;
}

// Deletes what this wrapper alone owns, the machine and the interface drivers. distMulti_ is left
// alone, since the static pointer still refers to the same driver.
CImageCaptureQ8MultiSyncCams::~CImageCaptureQ8MultiSyncCams() {
  if (machine_ != nullptr) CFSM::instance->Delete(machine_);
  for (cameraInterface& interfaces : interfaces_) {
    delete interfaces.sensorInterface;
    delete interfaces.mipiReceiver;
  }
}

int CImageCaptureQ8MultiSyncCams::Info() const {
  const int result = CImageCaptureMultiCamWrapper::Info();
  (void)CFSM::Log(machine_, &CLogger::Print);
  // The result is the base class's alone; what the machine's log returns is not added.
  return result;
}

bool CImageCaptureQ8MultiSyncCams::SyncCaptureActiveGet(size_t camera) {
  return camera < kRearCameras && group_.RecordGet(camera).syncCapture != 0;
}

int CImageCaptureQ8MultiSyncCams::ChannelReset(size_t channel) {
  const int camera = MapToRCAMId(channel);
  // The sign is tested before the cast, because -1 as a size_t would become a huge index. A
  // channel outside the group, or one whose core filter is not installed, is ignored with 0.
  if (camera < 0 || Core(static_cast<size_t>(camera)) == nullptr) return 0;
  return Core(static_cast<size_t>(camera))->ChannelReset();
}

void CImageCaptureQ8MultiSyncCams::SelectSifInterface(size_t camera, uint32_t sif) {
  if (camera >= kRearCameras) return;
  // The slot owns its driver, so the old one goes before the new one is stored; an empty slot is
  // null, which delete accepts.
  delete interfaces_[camera].sensorInterface;
  interfaces_[camera].sensorInterface =
      NewSyncSensorInterface(*this, BaseChannelGet() + camera, sif);
}

void CImageCaptureQ8MultiSyncCams::SelectMIPIInterface(size_t camera, uint32_t mipi) {
  if (camera >= kRearCameras) return;
  delete interfaces_[camera].mipiReceiver;
  interfaces_[camera].mipiReceiver = NewSyncMipiReceiver(*this, mipi);
}

// The base class handles the start first, then the camera's distortion calibration is loaded.
void CImageCaptureQ8MultiSyncCams::ChannelStarted(size_t camera) {
  CImageCaptureMultiCamWrapper::ChannelStarted(camera);
  DistortionCalibrate(camera);
}

void CImageCaptureQ8MultiSyncCams::ChannelStopped(size_t camera) {
  CImageCaptureMultiCamWrapper::ChannelStopped(camera);
}

// ---- The host of the roles ----

void CImageCaptureQ8MultiSyncCams::MachinePost(int event) {
  // Events posted while no machine exists are dropped silently.
  if (machine_ != nullptr) (void)CFSM::PostCallback(machine_, event);
}

bool CImageCaptureQ8MultiSyncCams::StatsMasterModeOn() const {
  const CSystemConfigurator* configurator = CSystemConfigurator::instance;
  return configurator != nullptr && configurator->StatsMasterModeGet() != 0;
}

// Without a configurator the answer is 0, which is also a valid channel, so StatsMasterModeOn must
// be asked first to tell the two apart.
uint32_t CImageCaptureQ8MultiSyncCams::StatsMasterChannelGet() const {
  const CSystemConfigurator* configurator = CSystemConfigurator::instance;
  return configurator != nullptr ? configurator->StatsMasterGet() : 0;
}

uint32_t CImageCaptureQ8MultiSyncCams::MasterChannelGet(uint32_t channel) const {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  // Without a configurator each channel counts as its own master.
  return configurator != nullptr ? configurator->MasterChannelGet(channel) : channel;
}

// ---- A core filter as the roles see it ----

bool CImageCaptureQ8MultiSyncCams::Member::HasSensor() const {
  // A member has no core until Bind is called, so the queries here answer false or 0 for a camera
  // that is not installed.
  return core_ != nullptr && core_->ImageSensorGet() != nullptr;
}
bool CImageCaptureQ8MultiSyncCams::Member::SensorStreaming() const {
  // HasSensor comes first because the sensor pointer is used unchecked after it.
  return HasSensor() && core_->ImageSensorGet()->IsStreamingGet() != 0;
}
bool CImageCaptureQ8MultiSyncCams::Member::FilterStreaming() const {
  return core_ != nullptr && core_->StreamingGet();
}
bool CImageCaptureQ8MultiSyncCams::Member::DeliveredFrames() const {
  // A frame start time of zero stands for no frame so far.
  return core_ != nullptr && core_->FrameTimesGet().frameStartTime != 0;
}
uint8_t CImageCaptureQ8MultiSyncCams::Member::StopStateGet() const {
  return core_ != nullptr ? static_cast<uint8_t>(core_->StopStateGet()) : 0;
}
bool CImageCaptureQ8MultiSyncCams::Member::RawReplayActive() const {
  return core_ != nullptr && core_->ReplayActive();
}
void CImageCaptureQ8MultiSyncCams::Member::SensorSyncModeSet(eImageSensorMultiSync mode) {
  // The mode is dropped, not kept for later, when there is no sensor.
  if (HasSensor()) core_->ImageSensorGet()->SetSyncMode(mode);
}
sCoreSyncState& CImageCaptureQ8MultiSyncCams::Member::SyncStateGet() {
  // A reference cannot express a missing core, so the caller must make sure that the member is
  // bound.
  return core_->SyncStateGet();
}
void CImageCaptureQ8MultiSyncCams::Member::HeldBufferReturn(CBuffer* buffer) {
  // The core takes buffers as a span, so the single buffer is wrapped in an array of one. It
  // enters through the core's exposure input with no extra bytes, and the member must be bound.
  CBuffer* one[1] = {buffer};
  core_->CameraBufferProcessor(q6isp::core::core_input::kExposure, one, {});
}

}  // namespace q6isp::ic
