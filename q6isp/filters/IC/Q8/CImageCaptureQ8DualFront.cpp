// The front pair's life, its cameras' installation and their interface drivers.
#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualFront.h"

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/CImageCaptureQ8DualFront";

}  // namespace

// Prepares the state machines and the watchdog's semaphore and timer, but installs no cameras;
// that is left to InstallDevices.
CImageCaptureQ8DualFront::CImageCaptureQ8DualFront(const char* name, CObject* parent, int priority,
                                                   size_t firstChannel, size_t cameraCount,
                                                   SyncCameraMaker maker)
    : CImageCaptureWrapper(name, parent, priority, firstChannel, cameraCount), maker_(maker) {
  // The master machine works on the whole front pair, while each slave below works on its own
  // camera's record. All three start idle.
  master_ = CFSM::instance->Create(MasterFSMDefinition, "MASTER", this, kIdle, 32, 10);
  for (size_t k = 0; k < kDualCameras; ++k) {
    sSyncCameraRecord& record = records_[k];
    record.camera = static_cast<uint32_t>(k);
    // The back pointer lets a slave's actions reach the pair from the record alone. It is set
    // before the slave is created, so the machine never sees a half-filled record.
    record.wrapper = this;
    record.slave = CFSM::instance->Create(SlaveFSMDefinition, "SLAVE", &record, kIdle, 32, 10);
  }
  watchdogSemaphore_ = os::AcquireSemaphore();
  VRN_ASSERT(watchdogSemaphore_ != 0);
  watchdogTimer_ = KS_alloc_timer();
  VRN_ASSERT(watchdogTimer_ != nullptr);
}

CImageCaptureQ8DualFront::~CImageCaptureQ8DualFront() {
  // The task ends first, so no action runs on a machine being deleted.
  if (TaskGet() != 0) {
    (void)Stop();
    (void)TearDown();
  }
  EndTask();
  CFSM::instance->Delete(master_);
  for (sSyncCameraRecord& record : records_) CFSM::instance->Delete(record.slave);
  // The timer is stopped before it is freed, and the semaphore goes back last, since a running
  // timer could still signal it.
  KS_stop_timer(watchdogTimer_);
  KS_free_timer(watchdogTimer_);
  os::ReturnSemaphore(watchdogSemaphore_);
}

int CImageCaptureQ8DualFront::Info() const {
  int printed = CMultiFilter::Info();
  printed += CFSM::Log(master_, CLogger::Log);
  for (const sSyncCameraRecord& record : records_) printed += CFSM::Log(record.slave, CLogger::Log);
  return printed;
}

void CImageCaptureQ8DualFront::InstallDevices() {
  // Bounded by both the records available and the configured count, so a filter made for one
  // camera installs camera 0 only. With a first channel of 2, camera 1 gets channel 3.
  for (size_t camera = 0; camera < kDualCameras && camera < CameraCountGet(); ++camera) {
    CameraSet(camera, InstallSyncCamera(*this, *this, FirstChannelGet() + camera,
                                        interfaces_[camera], maker_, kCameraPriority));
  }
}

void CImageCaptureQ8DualFront::SelectSifInterface(size_t camera, uint32_t index) {
  if (camera >= kDualCameras) return;
  // The pair owns this driver. The old one is gone before its replacement exists, so nothing may
  // use a pointer to it kept from earlier. Deleting null on the first selection does nothing.
  delete interfaces_[camera].sensorInterface;
  interfaces_[camera].sensorInterface =
      NewSyncSensorInterface(*this, FirstChannelGet() + camera, index);
}

void CImageCaptureQ8DualFront::SelectMIPIInterface(size_t camera, uint32_t index) {
  if (camera >= kDualCameras) return;
  // Replaced in the same way as the sensor interface, but the receiver is chosen by index alone,
  // without the camera's channel.
  delete interfaces_[camera].mipiReceiver;
  interfaces_[camera].mipiReceiver = NewSyncMipiReceiver(*this, index);
}

int CImageCaptureQ8DualFront::ChannelReset(size_t channel) {
  // Host channel 2 is camera 0, channel 3 camera 1.
  if (channel != 2 && channel != 3) return 0;
  // The check above also keeps this unsigned subtraction from wrapping. A camera that is not
  // installed answers 0, as a foreign channel does.
  CSyncCamera* const filter = SyncCameraGet(channel - 2);
  return filter != nullptr ? filter->CameraChannelReset() : 0;
}

bool CImageCaptureQ8DualFront::SyncCaptureActiveGet(size_t camera) {
  // The range test comes first, so an invalid camera reads no record and counts as inactive.
  return camera < kDualCameras && records_[camera].syncCapture != 0;
}

bool CImageCaptureQ8DualFront::HasSensor(size_t camera) const {
  CSyncCamera* const filter = SyncCameraGet(camera);
  return filter != nullptr && filter->SensorGet() != nullptr;
}

bool CImageCaptureQ8DualFront::Streams(size_t camera) const {
  CSyncCamera* const filter = SyncCameraGet(camera);
  return filter != nullptr && filter->StreamingGet();
}

// Does nothing while syncState_ is 0. Otherwise the master machine gets the trigger, and so does
// the slave of each camera that has a sensor and is not the clock master. With clockMaster_ at 0
// and both sensors present, that means the master and slave 1.
void CImageCaptureQ8DualFront::TriggerSyncStart() {
  if (syncState_ == 0) return;
  Post(master_, sync_event::kHwSyncTrigger);
  if (clockMaster_ != 0 && HasSensor(0)) Post(records_[0].slave, sync_event::kHwSyncTrigger);
  if (clockMaster_ != 1 && HasSensor(1)) Post(records_[1].slave, sync_event::kHwSyncTrigger);
  AFSkipPeriodsSet();
}

void CImageCaptureQ8DualFront::AFSkipPeriodsSet() {
  for (size_t camera = 0; camera < kDualCameras; ++camera) {
    CSyncCamera* const filter = SyncCameraGet(camera);
    if (filter == nullptr) continue;
    sGroupSyncFields& sync = filter->SyncFieldsGet();
    // The statistics master, or a camera with no configured period, runs on every period. With
    // camera 0 as master and a configured period of 3 on camera 1, camera 0 gets period 1 and
    // phase 0, while camera 1 gets period 3 and keeps its phase.
    if (camera == statsMaster_ || sync.afSkipConfiguredPeriod == 0) {
      sync.afSkipPeriod = 1;
      sync.afSkipPhase = 0;
    } else {
      sync.afSkipPeriod = sync.afSkipConfiguredPeriod;
    }
  }
}

void CImageCaptureQ8DualFront::Post(fsm::Machine* machine, int event) {
  // A null machine is skipped, so callers need not test for one; the post's result is dropped.
  if (machine != nullptr) (void)CFSM::PostCallback(machine, event);
}

bool CImageCaptureQ8DualFront::Idle(const fsm::Machine* machine) const {
  // A missing machine counts as idle, so it cannot hold up a caller waiting for idleness.
  return machine == nullptr || CFSM::Get(machine) == kIdle;
}

void CImageCaptureQ8DualFront::WatchdogStart(uint32_t frameRate) {
  // A rate of 0 starts it with 0 ms, as the filter's own watchdog does.
  const uint32_t ms = WatchdogMs(frameRate);
  // The 0 after the period is the cyclic period, so the timer signals the semaphore once and must
  // be started again for the next wait.
  KS_start_timer(watchdogTimer_, static_cast<TICKS>(os::Milliseconds(static_cast<int>(ms))), 0,
                 static_cast<SEMA>(watchdogSemaphore_));
}

}  // namespace q6isp::ic
