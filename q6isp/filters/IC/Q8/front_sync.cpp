// The front pair's master and slave machines, their actions and the per-frame update: camera 0
// leads; the slave's own held update is re-flagged and sent through its repeating-infrared path.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualFront.h"
#include "rtxc/rtxc.h"
#include "vrn/buffer/CBuffer.h"

namespace q6isp::ic {
namespace {

using Front = CImageCaptureQ8DualFront;
using namespace sync_event;

constexpr uint32_t kSyncTagCount = 0xFFFFFF;
constexpr uint32_t kSyncTagSynced = 1u << 31;
constexpr uint16_t kFlagsBracketing = 0x100;
constexpr uint16_t kFlagsOwnRate = 0x4000;
constexpr uint16_t kFlagsMatchedLength = 0x2 | 0x10;
constexpr uint16_t kIRModeEnqueue = 0x101;
constexpr uint16_t kIRModeBracketing = 5;
constexpr uint16_t kIRModeRepeat = 3;

Front& FrontOf(void* record) {
  return *static_cast<Front*>(static_cast<sSyncCameraRecord*>(record)->wrapper);
}

}  // namespace

// clang-format off
const sCFSMElem CImageCaptureQ8DualFront::MasterFSMDefinition[] = {
    fsm::Begin("MasterFSMDefinition"),
    fsm::State(kIdle, "Idle"),
    fsm::On(kHwSyncTrigger, "HwSyncTrigger", kWaitSlave, "WaitSlave",
            fsm::Action<&Front::FSMMasterHWSyncTrigger>),
    fsm::On(kMasterFrameDone, "MasterFrameDone", kIdle, "Idle"),
    fsm::On(kSlaveLost, "SlaveLost", kIdle, "Idle"),
    fsm::State(kWaitSlave, "WaitSlave"),
    fsm::On(kMasterFrameDone, "MasterFrameDone", kWaitSlave, "WaitSlave",
            fsm::Action<&Front::FSMMasterSyncProcessFrame>),
    fsm::On(kMasterFrameStart, "MasterFrameStart", kWaitSlave, "WaitSlave",
            fsm::Action<&Front::FSMMasterSyncingRising>),
    fsm::On(kMasterExit, "MasterExit", kIdle, "Idle", fsm::Action<&Front::FSMMasterSyncExit>),
    fsm::On(kSlaveFirstFrameStart, "SlaveFirstFrameStart", kSynced, "Synced"),
    fsm::On(kMasterFrameEndFree, "MasterFrameEndFree", kSynced, "Synced",
            fsm::Action<&Front::FSMMasterSyncProcessFrame>),
    fsm::State(kSynced, "Synced"),
    fsm::On(kCaptureFrame, "CaptureFrame", kSynced, "Synced",
            fsm::Action<&Front::FSMMasterCaptureFrame>),
    fsm::On(kMasterFrameDone, "MasterFrameDone", kMasterDoneFirst, "MasterDoneFirst",
            fsm::Action<&Front::FSMMasterSyncProcessFrame>),
    fsm::On(kMasterFrameStart, "MasterFrameStart", kSynced, "Synced",
            fsm::Action<&Front::FSMMasterSyncingRising>),
    fsm::On(kMasterExit, "MasterExit", kIdle, "Idle", fsm::Action<&Front::FSMMasterSyncExit>),
    fsm::On(kSlaveFrameEndEarly, "SlaveFrameEndEarly", kSlaveAhead, "SlaveAhead"),
    fsm::On(kMasterFrameEndFree, "MasterFrameEndFree", kSynced, "Synced",
            fsm::Action<&Front::FSMMasterSyncProcessFrame>),
    fsm::State(kMasterDoneFirst, "MasterDoneFirst"),
    fsm::On(kSlaveFrameEnd, "SlaveFrameEnd", kSynced, "Synced"),
    fsm::On(kMasterFrameDone, "MasterFrameDone", kSynced, "Synced"),
    fsm::On(kMasterFrameStart, "MasterFrameStart", kMasterDoneFirst, "MasterDoneFirst",
            fsm::Action<&Front::FSMMasterSyncingRising>),
    fsm::On(kSlaveFirstFrameStart, "SlaveFirstFrameStart", kSynced, "Synced"),
    fsm::On(kMasterExit, "MasterExit", kIdle, "Idle", fsm::Action<&Front::FSMMasterSyncExit>),
    fsm::State(kOutOfSync, "OutOfSync"),
    fsm::On(kSlaveFirstFrameStart, "SlaveFirstFrameStart", kSynced, "Synced"),
    fsm::On(kMasterFrameDone, "MasterFrameDone", kIdle, "Idle"),
    fsm::On(kMasterFrameStart, "MasterFrameStart", kOutOfSync, "OutOfSync"),
    fsm::On(kSlaveLost, "SlaveLost", kIdle, "Idle",
            fsm::Action<&Front::FSMMasterErrHandleRestart>),
    fsm::On(kMasterExit, "MasterExit", kIdle, "Idle", fsm::Action<&Front::FSMMasterSyncExit>),
    fsm::State(kSlaveAhead, "SlaveAhead"),
    fsm::On(kMasterFrameDone, "MasterFrameDone", kSynced, "Synced",
            fsm::Action<&Front::FSMMasterSyncProcessFrame>),
    fsm::On(kMasterFrameStart, "MasterFrameStart", kSlaveAhead, "SlaveAhead",
            fsm::Action<&Front::FSMMasterSyncingRising>),
    fsm::On(kMasterExit, "MasterExit", kIdle, "Idle", fsm::Action<&Front::FSMMasterSyncExit>),
    fsm::End(),
};

const sCFSMElem CImageCaptureQ8DualFront::SlaveFSMDefinition[] = {
    fsm::Begin("SlaveFSMDefinition"),
    fsm::State(kIdle, "Idle"),
    fsm::On(kHwSyncTrigger, "HwSyncTrigger", kSlaveWaitFirst, "WaitFirst",
            &Front::FSMSlaveHWSyncTrigger),
    fsm::On(kSlaveEnd, "SlaveEnd", kIdle, "Idle"),
    fsm::On(kSlaveStart, "SlaveStart", kIdle, "Idle"),
    fsm::State(kSynced, "Synced"),
    fsm::On(kSlaveEnd, "SlaveEnd", kSlaveEndSeen, "EndSeen"),
    fsm::On(kSlaveStart, "SlaveStart", kSynced, "Synced", &Front::FSMSlaveSyncingRising),
    fsm::On(kSlaveExit, "SlaveExit", kIdle, "Idle", &Front::FSMSlaveSyncExit),
    fsm::On(kSlaveMasterDone, "MasterDone", kSlaveMasterDone, "MasterDone"),
    fsm::On(kSlaveEndFree, "SlaveEndFree", kSynced, "Synced", &Front::FSMSlaveSyncProcessFrame),
    fsm::State(kSlaveMasterDone, "MasterDone"),
    fsm::On(kSlaveEnd, "SlaveEnd", kSynced, "Synced", &Front::FSMSlaveSyncProcessFrame),
    fsm::On(kSlaveStart, "SlaveStart", kSlaveMasterDone, "MasterDone",
            &Front::FSMSlaveSyncingRising),
    fsm::On(kSlaveExit, "SlaveExit", kIdle, "Idle", &Front::FSMSlaveSyncExit),
    fsm::State(kSlaveEndSeen, "EndSeen"),
    fsm::On(kSlaveEnd, "SlaveEnd", kSlaveError, "Error", &Front::FSMSlaveErrorHandling),
    fsm::On(kSlaveStart, "SlaveStart", kSlaveError, "Error", &Front::FSMSlaveErrorHandling),
    fsm::On(kSlaveExit, "SlaveExit", kIdle, "Idle", &Front::FSMSlaveSyncExit),
    fsm::On(kSlaveMasterDoneInStep, "MasterDoneInStep", kSynced, "Synced",
            &Front::FSMSlaveSyncProcessFrame),
    fsm::State(kSlaveError, "Error"),
    fsm::On(kSlaveEnd, "SlaveEnd", kSlaveError, "Error"),
    fsm::On(kSlaveStart, "SlaveStart", kSlaveError, "Error"),
    fsm::On(kSlaveExit, "SlaveExit", kIdle, "Idle", &Front::FSMSlaveSyncExit),
    fsm::On(kSlaveMasterDoneInStep, "MasterDoneInStep", kSynced, "Synced",
            &Front::FSMSlaveSyncProcessFrame),
    fsm::State(kSlaveWaitFirst, "WaitFirst"),
    fsm::On(kSlaveExit, "SlaveExit", kIdle, "Idle", &Front::FSMSlaveSyncExit),
    fsm::On(kSlaveMasterDone, "MasterDone", kSlaveWaitFirst, "WaitFirst"),
    fsm::On(kSlaveStart, "SlaveStart", kSynced, "Synced", &Front::FSMSlaveFirstSyncingRising),
    fsm::End(),
};
// clang-format on

// The master's actions.

int CImageCaptureQ8DualFront::FSMMasterHWSyncTrigger() {
  captureFrames_ = 0;
  syncFrameCount_ = 0;
  SyncModeSet(SyncCameraGet(masterCamera_), kSyncMaster);
  return 0;
}

int CImageCaptureQ8DualFront::FSMMasterCaptureFrame() {
  for (sSyncCameraRecord& record : records_) record.captureRequest = 1;
  return 0;
}

int CImageCaptureQ8DualFront::FSMMasterSyncingRising() { return 0; }

int CImageCaptureQ8DualFront::FSMMasterSyncProcessFrame() {
  RolesSet();
  const uint32_t r = MasterSlaveSynchronousUpdate(0);
  SyncTagSet(r);
  records_[1].syncCapture = records_[1].captureCounter != 0 ? 1 : 0;
  MasterCounterStep();
  return 0;
}

void CImageCaptureQ8DualFront::RolesSet() {
  for (size_t camera = 0; camera < kDualCameras; ++camera) {
    sSyncCameraRecord& record = records_[camera];
    if (record.captureRequest != 0) {
      record.captureCounter += captureFrames_;
      record.captureRequest = 0;
    }
    CSyncCamera* const filter = SyncCameraGet(camera);
    if (filter == nullptr) continue;
    sGroupSyncFields& sync = filter->SyncFieldsGet();
    sync.statsMaster = statsMaster_ == camera ? 1 : 0;
    if (sync.statsMaster != 0) {
      sync.afSkipPeriod = 1;
      sync.afSkipPhase = 0;
    }
    // Camera 0 always leads auto-exposure.
    sync.aeMaster = camera == 0 ? 1 : 0;
  }
}

void CImageCaptureQ8DualFront::SyncTagSet(uint32_t r) {
  uint32_t tag = (syncFrameCount_ & kSyncTagCount) | (r & 0xF) << 24;
  if (syncState_ != 0) tag |= kSyncTagSynced;
  for (size_t camera = 0; camera < kDualCameras; ++camera) {
    CSyncCamera* const filter = SyncCameraGet(camera);
    if (filter == nullptr) continue;
    // A camera that is not streaming keeps only the synchronised bit.
    filter->SyncFieldsGet().syncTag = filter->StreamingGet() ? tag : tag & kSyncTagSynced;
  }
}

void CImageCaptureQ8DualFront::MasterCounterStep() {
  sSyncCameraRecord& master = records_[masterCamera_];
  if (master.captureCounter == 0) {
    master.syncCapture = 0;
    if (syncState_ == 0) Post(master_, kMasterExit);
    return;
  }
  master.syncCapture = 1;
  --master.captureCounter;
}

int CImageCaptureQ8DualFront::FSMMasterSyncExit() {
  SyncExit(masterCamera_);
  return 0;
}

int CImageCaptureQ8DualFront::FSMMasterErrHandleRestart() {
  KS_stop_timer(watchdogTimer_);
  Post(master_, kHwSyncTrigger);
  Post(records_[slaveCamera_].slave, kHwSyncTrigger);
  for (size_t camera = 0; camera < kDualCameras; ++camera) {
    if (CSyncCamera* const filter = SyncCameraGet(camera)) filter->OutOfSyncErrorRecoverStart();
  }
  return 0;
}

void CImageCaptureQ8DualFront::SyncExit(size_t camera) {
  SyncRecordExit(records_[camera], SyncCameraGet(camera), /*clearTag=*/true);
}

// The slaves' actions.

int CImageCaptureQ8DualFront::FSMSlaveHWSyncTrigger(void* context) {
  auto& record = *static_cast<sSyncCameraRecord*>(context);
  SyncModeSet(FrontOf(context).SyncCameraGet(record.camera), kSyncSlave);
  return 0;
}

int CImageCaptureQ8DualFront::FSMSlaveSyncProcessFrame(void* context) {
  auto& record = *static_cast<sSyncCameraRecord*>(context);
  Front& front = FrontOf(context);
  if (SlaveCaptureStep(record) && front.syncState_ == 0) front.Post(record.slave, kSlaveExit);
  return 0;
}

int CImageCaptureQ8DualFront::FSMSlaveSyncingRising(void* context) {
  Front& front = FrontOf(context);
  if (front.startupCountdown_ >= 1) --front.startupCountdown_;
  return 0;
}

int CImageCaptureQ8DualFront::FSMSlaveFirstSyncingRising(void* context) {
  static_cast<sSyncCameraRecord*>(context)->firstSync = 1;
  return 0;
}

int CImageCaptureQ8DualFront::FSMSlaveSyncExit(void* context) {
  FrontOf(context).SyncExit(static_cast<sSyncCameraRecord*>(context)->camera);
  return 0;
}

int CImageCaptureQ8DualFront::FSMSlaveErrorHandling(void* /*context*/) { return 0; }

// The per-frame update.

uint32_t CImageCaptureQ8DualFront::MasterSlaveSynchronousUpdate(size_t cam) {
  ++syncFrameCount_;
  if (Idle(master_) || syncState_ == 0) return 0;
  const size_t slave = slaveCamera_;
  CSyncCamera* const lead = SyncCameraGet(cam);
  CSyncCamera* const follower = SyncCameraGet(slave);
  if (lead == nullptr || follower == nullptr) return 0;
  if (follower->StreamingGet() && !follower->SensorStreamingGet()) SlaveStartup(cam, slave);
  if (startupCountdown_ != 0) return 0;

  CBuffer* const request = pendingBracketing_;
  if (request == nullptr) {
    lead->StoredIRModeSet(kIRModeEnqueue);
    (void)lead->AEUpdateSplitAndEnque(&lead->StoredAEGet(), true);
  } else {
    records_[cam].captureCounter = captureFrames_;
    (void)lead->AeControlRequest(request);
  }
  uint32_t r = lead->SyncFieldsGet().afSkipPhase == 0 || records_[cam].captureCounter != 0 ? 1 : 0;

  if (lead->StreamingGet() && follower->StreamingGet()) {
    if (syncState_ == 1 || syncState_ == 2) SlaveUpdate(cam, slave);
    const sGroupSyncFields& sync = follower->SyncFieldsGet();
    if (records_[slave].captureCounter != 0 || sync.afSkipPhase == 0) ++r;
  }
  lead->StoredAEGet().status = 0;
  follower->StoredAEGet().status = 0;
  if (pendingBracketing_ != nullptr) {
    pendingBracketing_->Release();
    pendingBracketing_ = nullptr;
  }
  return r;
}

void CImageCaptureQ8DualFront::SlaveStartup(size_t cam, size_t slave) {
  CSyncCamera& lead = *SyncCameraGet(cam);
  CSyncCamera& follower = *SyncCameraGet(slave);
  startupCountdown_ = 1;
  uint32_t rate = 0;
  if (syncState_ == 2) {
    const sCImageSensorConfig* const config =
        follower.SensorGet() != nullptr ? follower.SensorGet()->ConfigGet(follower.ConfigIndexGet())
                                        : nullptr;
    rate = config != nullptr ? config->maxFrameRate : 0;
  } else {
    const uint32_t own = lead.StreamingFrameRateGet();
    rate = own + own / 32;
  }
  (void)follower.StartStreamingSlaveVUpdate(rate);
  records_[slave].firstSync = 0;
  records_[slave].startup = 1;
  follower.SyncFieldsGet().syncFrameLength = lead.SensorFrameLengthGet();
  WatchdogStart(rate);
}

void CImageCaptureQ8DualFront::SlaveUpdate(size_t cam, size_t slave) {
  CSyncCamera& lead = *SyncCameraGet(cam);
  CSyncCamera& follower = *SyncCameraGet(slave);
  sSyncCameraRecord& record = records_[slave];
  CBuffer* const request = pendingBracketing_;
  if (request != nullptr) record.captureCounter = captureFrames_;
  if (lead.StoredAEGet().status == 0 && request == nullptr && record.reevaluate == 0) return;
  sAEMetaData& stored = follower.StoredAEGet();
  uint16_t flags = request != nullptr ? kFlagsBracketing : 0;
  if (syncState_ == 2) {
    flags |= kFlagsOwnRate;
  } else {
    flags |= kFlagsMatchedLength;
    follower.SyncFieldsGet().syncFrameLength = MatchedFrameLength(lead, follower);
  }
  stored.status = flags;
  follower.StoredIRModeSet(request != nullptr ? kIRModeBracketing : kIRModeRepeat);
  (void)follower.AEUpdateRepeatingIRVsize(&stored);
  record.startup = 0;
  record.reevaluate = 0;
}

uint32_t CImageCaptureQ8DualFront::MatchedFrameLength(CSyncCamera& lead, CSyncCamera& follower) {
  CImageSensor* const leadSensor = lead.SensorGet();
  CImageSensor* const followerSensor = follower.SensorGet();
  if (leadSensor == nullptr || followerSensor == nullptr) return 0;
  // Lines are counted signed: a length below 3 gives a negative time, which the minimum lifts.
  const float lines = static_cast<float>(int64_t{lead.SyncFieldsGet().syncFrameLength} - 3);
  const float time = std::max(leadSensor->LineTimeGet() * lines, followerSensor->MinFrameTimeGet());
  const float lineTime = followerSensor->LineTimeGet();
  return lineTime > 0.0F ? base::SaturateCast<uint32_t>(std::floor(time / lineTime)) : 0;
}

}  // namespace q6isp::ic
