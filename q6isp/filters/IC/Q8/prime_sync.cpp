// A rear pair's master and slave machines and the master's per-frame step: the statistics and
// exposure roles, strobe frames, the sync tag and the capture counters.
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualPrime.h"
#include "vrn/buffer/CBuffer.h"

namespace q6isp::ic {
namespace {

using Prime = CImageCaptureQ8DualPrime;
using namespace sync_event;

constexpr uint32_t kSyncTagCount = 0xFFFFFF;
constexpr uint32_t kSyncTagSynced = 1u << 31;
constexpr uint16_t kReevaluateFlag = 4;
constexpr uint16_t kDefaultSkipPeriod = 3;

Prime& PrimeOf(void* record) {
  return *static_cast<Prime*>(static_cast<sSyncCameraRecord*>(record)->wrapper);
}

}  // namespace

// clang-format off
const sCFSMElem CImageCaptureQ8DualPrime::MasterFSMDefinition[] = {
    fsm::Begin("MasterFSMDefinition"),
    fsm::State(kIdle, "Idle"),
    fsm::On(kHwSyncTrigger, "HwSyncTrigger", kSynced, "Synced",
            fsm::Action<&Prime::FSMMasterHWSyncTrigger>),
    fsm::State(kSynced, "Synced"),
    fsm::On(kCaptureFrame, "CaptureFrame", kSynced, "Synced",
            fsm::Action<&Prime::FSMMasterCaptureFrame>),
    fsm::On(kMasterFrameDone, "MasterFrameEnd", kSynced, "Synced",
            fsm::Action<&Prime::FSMMasterSyncProcessFrame>),
    fsm::On(kMasterFrameStart, "MasterFrameStart", kSynced, "Synced",
            fsm::Action<&Prime::FSMMasterSyncingRising>),
    fsm::On(kMasterExit, "MasterExit", kIdle, "Idle", fsm::Action<&Prime::FSMMasterSyncExit>),
    fsm::End(),
};

const sCFSMElem CImageCaptureQ8DualPrime::SlaveFSMDefinition[] = {
    fsm::Begin("SlaveFSMDefinition"),
    fsm::State(kIdle, "Idle"),
    fsm::On(kHwSyncTrigger, "HwSyncTrigger", kSlaveWaitFirst, "WaitFirst",
            &Prime::FSMSlaveHWSyncTrigger),
    fsm::State(kSynced, "Synced"),
    fsm::On(kSlaveEnd, "SlaveEnd", kSynced, "Synced", &Prime::FSMSlaveSyncProcessFrame),
    fsm::On(kSlaveStart, "SlaveStart", kSynced, "Synced", &Prime::FSMSlaveSyncingRising),
    fsm::On(kResync, "Resync", kSlaveWaitFirst, "WaitFirst"),
    fsm::On(kSlaveExit, "SlaveExit", kIdle, "Idle", &Prime::FSMSlaveSyncExit),
    fsm::State(kSlaveWaitFirst, "WaitFirst"),
    fsm::On(kSlaveExit, "SlaveExit", kIdle, "Idle", &Prime::FSMSlaveSyncExit),
    fsm::On(kSlaveStart, "SlaveStart", kSynced, "Synced", &Prime::FSMSlaveFirstSyncingRising),
    fsm::End(),
};
// clang-format on

void CImageCaptureQ8DualPrime::Post(fsm::Machine* machine, int event) {
  if (machine != nullptr) (void)CFSM::PostCallback(machine, event);
}

bool CImageCaptureQ8DualPrime::Idle(const fsm::Machine* machine) const {
  return machine == nullptr || CFSM::Get(machine) == kIdle;
}

int CImageCaptureQ8DualPrime::FSMMasterHWSyncTrigger() {
  captureFrames_ = 0;
  syncFrameCount_ = 0;
  CSyncCamera* const master = SyncCameraGet(masterCamera_);
  if (master != nullptr && master->SensorGet() != nullptr) {
    master->SensorGet()->SetSyncMode(kSyncMaster);
  }
  return 0;
}

int CImageCaptureQ8DualPrime::FSMMasterCaptureFrame() {
  for (sSyncCameraRecord& record : records_) record.captureRequest = 1;
  return 0;
}

int CImageCaptureQ8DualPrime::FSMMasterSyncingRising() { return 0; }

int CImageCaptureQ8DualPrime::FSMMasterSyncProcessFrame() {
  StatsRolesSet();
  const size_t aeMaster = AEMasterSet();
  const uint32_t r = MasterSlaveSynchronousUpdate(aeMaster);
  uint32_t tag = (syncFrameCount_ & kSyncTagCount) | (r & 0xF) << 24;
  if (syncState_ != 0) tag |= kSyncTagSynced;
  for (size_t camera = 0; camera < kDualCameras; ++camera) {
    CSyncCamera* const filter = SyncCameraGet(camera);
    if (filter != nullptr) filter->SyncFieldsGet().syncTag = filter->StreamingGet() ? tag : 0;
    if (camera != aeMaster) {
      records_[camera].syncCapture = records_[camera].captureCounter != 0 ? 1 : 0;
    }
  }
  sSyncCameraRecord& master = records_[masterCamera_ < kDualCameras ? masterCamera_ : 0];
  if (master.captureCounter == 0) {
    master.syncCapture = 0;
    if (syncState_ == 0) Post(master_, kMasterExit);
  } else {
    master.syncCapture = 1;
    --master.captureCounter;
  }
  return 0;
}

void CImageCaptureQ8DualPrime::StatsRolesSet() {
  const bool configurator = ConfiguratorCase();
  for (size_t camera = 0; camera < kDualCameras; ++camera) {
    CSyncCamera* const filter = SyncCameraGet(camera);
    if (filter != nullptr) {
      sGroupSyncFields& sync = filter->SyncFieldsGet();
      if (configurator && camera == 0) {
        sync.afSkipPeriod = 1;
        sync.afSkipPhase = 0;
        sync.statsMaster = statsMaster_ == 0 ? 1 : 0;
      } else if (camera == statsMaster_) {
        sync.statsMaster = 1;
        sync.afSkipPeriod = 1;
        sync.afSkipPhase = 0;
      } else {
        sync.statsMaster = 0;
        sync.afSkipPeriod =
            sync.afSkipConfiguredPeriod != 0 ? sync.afSkipConfiguredPeriod : kDefaultSkipPeriod;
        if (sync.afSkipPeriod == 1) sync.afSkipPhase = 0;
      }
    }
    sSyncCameraRecord& record = records_[camera];
    if (record.captureRequest != 0) {
      record.captureCounter += captureFrames_;
      record.captureRequest = 0;
    }
  }
}

size_t CImageCaptureQ8DualPrime::AEMasterSet() {
  const size_t lead = statsMaster_ < kDualCameras ? statsMaster_ : 0;
  size_t aeMaster = Streams(lead) ? lead : 1 - lead;
  if (ConfiguratorCase() && Streams(0)) aeMaster = 0;
  for (size_t camera = 0; camera < kDualCameras; ++camera) {
    if (CSyncCamera* const filter = SyncCameraGet(camera)) {
      filter->SyncFieldsGet().aeMaster = camera == aeMaster ? 1 : 0;
    }
  }
  return aeMaster;
}

uint32_t CImageCaptureQ8DualPrime::MasterSlaveSynchronousUpdate(size_t cam) {
  ++syncFrameCount_;
  if (CFSM::Get(master_) != kSynced || syncState_ == 0) return 0;
  CSyncCamera* const lead = SyncCameraGet(cam);
  CSyncCamera* const follower = SyncCameraGet(1 - cam);
  if (lead == nullptr) return 0;
  if (startupCountdown_ != 0) return 0;
  if (!lead->SensorStreamingGet() || lead->StoredAEGet().exposure == 0) return 0;
  if (pendingBracketing_ == nullptr) StoredUpdateEnqueue(cam);
  uint32_t r = lead->SyncFieldsGet().afSkipPhase == 0 || records_[cam].captureCounter != 0 ? 1 : 0;
  if (follower != nullptr && follower->StreamingGet() && lead->StreamingGet()) {
    records_[1 - cam].startup = 0;
    records_[1 - cam].reevaluate = 0;
    if (follower->SyncFieldsGet().afSkipPhase == 0 || records_[1 - cam].captureCounter != 0) ++r;
  }
  lead->StoredAEGet().status = 0;
  if (follower != nullptr) follower->StoredAEGet().status = 0;
  if (pendingBracketing_ != nullptr) {
    pendingBracketing_->Release();
    pendingBracketing_ = nullptr;
  }
  return r;
}

void CImageCaptureQ8DualPrime::StoredUpdateEnqueue(size_t cam) {
  CSyncCamera& lead = *SyncCameraGet(cam);
  sAEMetaData& stored = lead.StoredAEGet();
  sSyncCameraRecord& own = records_[cam];
  const sSyncCameraRecord& other = records_[1 - cam];
  const uint16_t flags = stored.status;
  uint32_t skip = lastSifrSkip_;
  if (flags != 0 || other.reevaluate != 0) {
    skip = lead.StoredSifrSkipGet();
    lastSifrSkip_ = skip;
  }
  if (lead.SyncFieldsGet().statsMaster == 0 && own.captureCounter == 0) lead.StoredSifrSkipSet(0);
  if (own.reevaluate != 0) {
    if (lead.SyncFieldsGet().statsMaster != 0 && flags == 0) lead.StoredSifrSkipSet(skip);
    stored.status = static_cast<uint16_t>(stored.status | kReevaluateFlag);
    own.reevaluate = 0;
  }
  (void)lead.AEUpdateSplitAndEnque(&stored, true);
}

int CImageCaptureQ8DualPrime::FSMMasterSyncExit() {
  SyncExit(masterCamera_ < kDualCameras ? masterCamera_ : 0);
  return 0;
}

void CImageCaptureQ8DualPrime::SyncExit(size_t camera) {
  sSyncCameraRecord& record = records_[camera];
  record.syncCapture = 0;
  CSyncCamera* const filter = SyncCameraGet(camera);
  if (filter == nullptr) return;
  // A held result reaches its filter before the sensor leaves its sync mode.
  if (record.heldAE != nullptr) {
    CBuffer* held = record.heldAE;
    record.heldAE = nullptr;
    filter->CameraBufferProcessor(0, std::span(&held, 1), {});
  }
  if (filter->SensorGet() != nullptr) filter->SensorGet()->SetSyncMode(kSyncFreeRunning);
  filter->SyncFieldsGet().aeMaster = 1;
  filter->SyncFieldsGet().statsMaster = 1;
}

int CImageCaptureQ8DualPrime::FSMSlaveHWSyncTrigger(void* context) {
  auto& record = *static_cast<sSyncCameraRecord*>(context);
  CSyncCamera* const filter = PrimeOf(context).SyncCameraGet(record.camera);
  if (filter != nullptr && filter->SensorGet() != nullptr) {
    filter->SensorGet()->SetSyncMode(kSyncSlave);
  }
  return 0;
}

int CImageCaptureQ8DualPrime::FSMSlaveSyncProcessFrame(void* context) {
  auto& record = *static_cast<sSyncCameraRecord*>(context);
  if (record.captureCounter != 0) {
    record.syncCapture = 1;
    --record.captureCounter;
    return 0;
  }
  record.syncCapture = 0;
  Prime& prime = PrimeOf(context);
  if (prime.syncState_ == 0) prime.Post(record.slave, kSlaveExit);
  return 0;
}

int CImageCaptureQ8DualPrime::FSMSlaveSyncingRising(void* context) {
  Prime& prime = PrimeOf(context);
  if (prime.startupCountdown_ >= 1) --prime.startupCountdown_;
  return 0;
}

int CImageCaptureQ8DualPrime::FSMSlaveFirstSyncingRising(void* context) {
  static_cast<sSyncCameraRecord*>(context)->firstSync = 1;
  return FSMSlaveSyncingRising(context);
}

int CImageCaptureQ8DualPrime::FSMSlaveSyncExit(void* context) {
  PrimeOf(context).SyncExit(static_cast<sSyncCameraRecord*>(context)->camera);
  return 0;
}

}  // namespace q6isp::ic
