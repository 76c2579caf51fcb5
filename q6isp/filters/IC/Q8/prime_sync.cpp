// A rear pair's master and slave machines and the master's per-frame step: the statistics and
// exposure roles, strobe frames, the sync tag and the capture counters.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/Algorithm/AF/CAMSAFWrapper.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualPrime.h"
#include "q6isp/filters/IC/Q8/dual_bracketing.h"
#include "q6isp/filters/IC/Q8/sensor_sync_timing.h"
#include "q6isp/filters/IC/exposure_record.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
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

using SensorTiming = SensorSyncTiming;

constexpr float kNoRatio = 0.001F;
constexpr uint16_t kFlagsBracketing = 0x100;
constexpr uint16_t kFlagsAdjusted = 0x1FE;
constexpr uint16_t kFlagsFirstStepHeld = 0x1000;  ///< A first bracket step the slave skips.
constexpr uint16_t kUnityGain = 0x100;

/// One gain on all four colour channels.
uBTColorEntry16 GainEntry(uint16_t gain) {
  uBTColorEntry16 entry{};
  for (uint16_t& channel : entry.channel) channel = gain;
  return entry;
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
  SyncModeSet(SyncCameraGet(masterCamera_), kSyncMaster);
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
  CSyncCamera* const second = SyncCameraGet(1);
  if (second != nullptr && second->StreamingGet() && !second->SensorStreamingGet()) {
    SlaveStartup(cam);
  }
  if (startupCountdown_ != 0) return 0;
  if (!lead->SensorStreamingGet() || lead->StoredAEGet().exposure == 0) return 0;
  MasterFrameLengthSet(cam);
  if (pendingBracketing_ == nullptr) {
    StoredUpdateEnqueue(cam);
  } else {
    MasterBracketingRun(cam);
  }
  uint32_t r = lead->SyncFieldsGet().afSkipPhase == 0 || records_[cam].captureCounter != 0 ? 1 : 0;
  if (follower != nullptr && follower->StreamingGet() && lead->StreamingGet()) {
    if (syncState_ == 1) SlaveMatch(cam);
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

void CImageCaptureQ8DualPrime::SlaveStartup(size_t cam) {
  startupCountdown_ = 1;
  const size_t master = masterCamera_ < kDualCameras ? masterCamera_ : 0;
  CSyncCamera* const lead = SyncCameraGet(master);
  CSyncCamera& second = *SyncCameraGet(1);
  CImageSensor* const leadSensor = lead != nullptr ? lead->SensorGet() : nullptr;
  CImageSensor* const secondSensor = second.SensorGet();
  if (lead == nullptr || lead == &second || leadSensor == nullptr || secondSensor == nullptr) {
    return;
  }
  const float masterLineTime = leadSensor->LineTimeGet();
  const uint32_t masterFrameLength = lead->SensorFrameLengthGet();
  const sAEMetaData working = lead->WorkingExposureGet();
  sAEMetaData& local = startupAE_;
  local = working;
  local.status = pendingBracketing_ != nullptr ? kFlagsBracketing : 0;
  lastSifrSkip_ = working.sifrSkip;
  MatchExposure(master, 1, working, local,
                cam == masterCamera_ ? exposureRatio_ : 1.0F / exposureRatio_,
                /*enqueue=*/false);
  secondSensor->SifrSkipRatioSet(local.sifrSkip);
  (void)secondSensor->AnalogGainUpdate(GainEntry(local.analogGain),
                                       GainEntry(local.sifrAnalogGain));
  second.WorkingSifrSkipSet(local.sifrSkip);
  (void)second.StartStreamingSlave(local.vFrameSize, local.exposure, local.analogGain);
  records_[1].firstSync = 0;
  records_[1].startup = 1;

  CSyncCamera& own = *SyncCameraGet(cam);
  CImageSensor* const ownSensor = own.SensorGet();
  sGroupSyncFields& sync = own.SyncFieldsGet();
  if (cam == masterCamera_) {
    sync.syncFrameLength = own.SensorFrameLengthGet();
  } else if (ownSensor != nullptr && ownSensor->LineTimeGet() > 0.0F) {
    sync.syncFrameLength = base::SaturateCast<uint32_t>(std::ceil(
        masterLineTime * static_cast<float>(masterFrameLength) / ownSensor->LineTimeGet()));
  }
  FocusEstimatorStart();
  Post(records_[1].slave, kResync);
}

void CImageCaptureQ8DualPrime::FocusEstimatorStart() {
  if (afEstimator_ == nullptr) return;
  CTuningParamService* const service = CTuningParamService::instance;
  CSensorTuningParam* const tuning = service != nullptr ? service->ChannelTuningParams(0) : nullptr;
  MasterSlaveAFEstimatorConfigParams config{};
  if (tuning != nullptr && tuning->MSEstimatorConfigGet(&config) == 0) {
    config.initialSlope = afDefaultSlope_;
    config.initialOffset = afDefaultOffset_;
    afEstimator_->Initialize(&config);
  } else {
    afEstimator_->Initialize(nullptr);
  }
  afStart_ = IspTimeCodeGet();
  afElapsed_ = 0.0F;
}

void CImageCaptureQ8DualPrime::MasterFrameLengthSet(size_t cam) {
  CSyncCamera& lead = *SyncCameraGet(cam);
  CSyncCamera* const follower = SyncCameraGet(1 - cam);
  CImageSensor* const leadSensor = lead.SensorGet();
  if (leadSensor == nullptr) return;
  const float lineTime = leadSensor->LineTimeGet();
  sGroupSyncFields& sync = lead.SyncFieldsGet();
  float time = lineTime * static_cast<float>(sync.syncFrameLength);
  CImageSensor* const slaveSensor = follower != nullptr ? follower->SensorGet() : nullptr;
  if (slaveSensor != nullptr) time = std::max(time, slaveSensor->MinFrameTimeGet());
  CSyncCamera* const second = SyncCameraGet(1);
  if (cam == masterCamera_ && syncState_ == 1 && second != nullptr &&
      second->SensorGet() != nullptr) {
    time = std::max(time, std::ceil(3.0F * second->SensorGet()->LineTimeGet()));
  }
  if (lineTime > 0.0F)
    sync.syncFrameLength = base::SaturateCast<uint32_t>(std::ceil(time / lineTime));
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

void CImageCaptureQ8DualPrime::SlaveMatch(size_t cam) {
  CSyncCamera& lead = *SyncCameraGet(cam);
  CSyncCamera& follower = *SyncCameraGet(1 - cam);
  sSyncCameraRecord& slaveRecord = records_[1 - cam];
  const bool request = pendingBracketing_ != nullptr && BracketingRequestLoad();
  const bool singleFrame = request && bracketRequest_.bracketingMode == bracket_type::kSingleFrame;
  if (request) {
    if (!singleFrame) slaveRecord.captureCounter = captureFrames_;
    ProcessBracketingRequest(cam);
  }
  sAEMetaData& stored = lead.StoredAEGet();
  if (stored.status != 0 || request || slaveRecord.reevaluate != 0) {
    sAEMetaData& slave = follower.StoredAEGet();
    if (exposureRatio_ >= kNoRatio) {
      if (!singleFrame) {
        slave = stored;
        slave.status = request ? kFlagsBracketing : 0;
        lead.StoredSifrSkipSet(lastSifrSkip_);
        MatchExposure(cam, 1 - cam, stored, slave,
                      cam == masterCamera_ ? exposureRatio_ : 1.0F / exposureRatio_,
                      /*enqueue=*/true);
      }
    } else {
      slave = stored;
      slave.status = request ? kFlagsBracketing : 0;
      AdjustSlaveExposure(cam, slave);
    }
  }
  slaveRecord.startup = 0;
  slaveRecord.reevaluate = 0;
}

void CImageCaptureQ8DualPrime::MatchExposure(size_t cam, size_t slaveCamera,
                                             const sAEMetaData& master, sAEMetaData& slave,
                                             float ratio, bool enqueue) {
  CSyncCamera& lead = *SyncCameraGet(cam);
  CSyncCamera& follower = *SyncCameraGet(slaveCamera);
  CImageSensor* const leadSensor = lead.SensorGet();
  CImageSensor* const followerSensor = follower.SensorGet();
  if (leadSensor == nullptr || followerSensor == nullptr) return;
  const SensorTiming masterTiming(*leadSensor, lead.ConfigIndexGet());
  const SensorTiming slaveTiming(*followerSensor, follower.ConfigIndexGet());
  const sAEMetaData applied = follower.WorkingExposureGet();
  sMatchSettings settings;
  settings.exposureRatio = exposureRatio_;
  settings.maxExposureRatio = maxExposureRatio_;
  settings.eightMsRule = statsMaster_ == 1 || ratioOverride_ != 0;
  settings.exposureCapUs = follower.ExposureCapGet();
  settings.gainCap = follower.GainCapGet();
  settings.appliedExposure = applied.exposure;
  // The slave's applied gains: analogue, ISP and the sensor's digital gain, which holds what the
  // ISP gain was before the schedule moved it.
  settings.appliedGainFactor = static_cast<double>(applied.analogGain) * applied.digitalGain *
                               CaptureBlockOf(applied).sensorDigitalGain.get() / 16777216.0;
  settings.sifr = applied.sifrOn != 0 && lead.WorkingExposureGet().sifrOn != 0;
  settings.masterIsCamSyncState1 = cam == masterCamera_ && syncState_ == 1;
  settings.keepSifr = follower.SyncFieldsGet().statsMaster != 0 || records_[0].captureCounter != 0;
  // The slave reads its frame out whole: the master's split readout is not its own.
  slave.splitPDOn = 0;
  sSyncExposure matched = SyncExposureOf(slave);
  ExposureMatching(masterTiming, slaveTiming, SyncExposureOf(master), matched, ratio, settings);
  SyncExposureSet(slave, matched);
  follower.AdjustExposure(&slave, true);
  follower.AdjustAEGains(&slave);
  matched = SyncExposureOf(slave);
  ExposureMatchingFinish(slaveTiming, settings, matched);
  SyncExposureSet(slave, matched);
  if (enqueue) (void)follower.AEUpdateSplitAndEnque(&slave, true);
}

bool CImageCaptureQ8DualPrime::BracketingRequestLoad() {
  const std::span<std::byte> data = pendingBracketing_->DataGet(0);
  if (data.size() < sizeof(bracketRequest_)) return false;
  std::memcpy(&bracketRequest_, data.data(), sizeof(bracketRequest_));
  return true;
}

void CImageCaptureQ8DualPrime::MasterBracketingRun(size_t cam) {
  if (!BracketingRequestLoad()) return;
  CSyncCamera& lead = *SyncCameraGet(cam);
  CSyncCamera* const follower = SyncCameraGet(1 - cam);
  const uint8_t type = bracketRequest_.bracketingMode;
  if (type != bracket_type::kSingleFrame) records_[cam].captureCounter = captureFrames_;
  CImageSensor* const leadSensor = lead.SensorGet();
  CImageSensor* const slaveSensor = follower != nullptr ? follower->SensorGet() : nullptr;
  if (type != bracket_type::kPerCamera && leadSensor != nullptr && slaveSensor != nullptr) {
    const SensorTiming camTiming(*leadSensor, lead.ConfigIndexGet());
    const SensorTiming slaveTiming(*slaveSensor, follower->ConfigIndexGet());
    BracketFrameLengthsAdjust(camTiming, leadSensor->GetMinVSizeForBracketing(), slaveTiming,
                              slaveSensor->GetMinVSizeForBracketing(), bracketRequest_);
    std::memcpy(pendingBracketing_->DataGet(0).data(), &bracketRequest_, sizeof(bracketRequest_));
  }
  (void)lead.AeControlRequest(pendingBracketing_);
}

void CImageCaptureQ8DualPrime::ProcessBracketingRequest(size_t cam) {
  CSyncCamera& lead = *SyncCameraGet(cam);
  CSyncCamera& follower = *SyncCameraGet(1 - cam);
  CImageSensor* const leadSensor = lead.SensorGet();
  CImageSensor* const followerSensor = follower.SensorGet();
  if (leadSensor == nullptr || followerSensor == nullptr) return;
  const sAEMetaDataExt& request = bracketRequest_;
  sAEMetaDataExt& s = scratch_[0];
  sAEMetaDataExt& t = scratch_[1];
  s = {};
  t = {};
  s.bracketingMode = request.bracketingMode;
  s.core.flickerFreq = request.core.flickerFreq;
  s.manualValues[0] = request.manualValues[0];
  s.manualValues[1] = request.manualValues[1];
  s.core.requestWord = follower.WorkingExposureGet().requestWord;
  s.core.digitalGain = kUnityGain;
  s.bracketFlag = 1;
  s.core.manualValue = request.core.manualValue;
  t.core.manualValue = request.core.manualValue;

  const sBracketSteps steps = RearSlaveSteps(request, cam);
  const SensorTiming camTiming(*leadSensor, lead.ConfigIndexGet());
  const SensorTiming slaveTiming(*followerSensor, follower.ConfigIndexGet());
  const bool masterIsCamSyncState1 = cam == masterCamera_ && syncState_ == 1;
  for (size_t i = 0; i < steps.count; ++i) {
    const EITUpdateParams& step = steps.steps[i];
    if (RearStepwiseType(request.bracketingMode)) {
      follower.EitParamsGet(&s, step);
      sSyncExposure timed = SyncExposureOf(s.core);
      AdjustSlaveTiming(camTiming, slaveTiming, masterIsCamSyncState1, timed);
      SyncExposureSet(s.core, timed);
      if (i == 0 && (s.core.status & kFlagsFirstStepHeld) != 0) continue;
      follower.AdjustExposure(&s.core, true);
      capture::sAECaptureBlock& gains = CaptureBlockOf(s.core);
      s.core.digitalGain = gains.sensorDigitalGain;
      gains.sensorDigitalGain = kUnityGain;
      follower.AdjustAEGains(&s.core);
      (void)follower.AEUpdateSplitAndEnque(&s.core, true);
    } else {
      follower.EitParamsGet(&t, step);
      follower.EitParamsGet(&s, step);
      s.core.status = 0;
      MatchExposure(cam, 1 - cam, t.core, s.core,
                    cam == masterCamera_ ? exposureRatio_ : 1.0F / exposureRatio_,
                    /*enqueue=*/true);
    }
  }
}

void CImageCaptureQ8DualPrime::AdjustSlaveExposure(size_t cam, sAEMetaData& slave) {
  CSyncCamera& lead = *SyncCameraGet(cam);
  CSyncCamera& follower = *SyncCameraGet(1 - cam);
  CImageSensor* const leadSensor = lead.SensorGet();
  CImageSensor* const followerSensor = follower.SensorGet();
  if (leadSensor == nullptr || followerSensor == nullptr) return;
  const SensorTiming masterTiming(*leadSensor, lead.ConfigIndexGet());
  const SensorTiming slaveTiming(*followerSensor, follower.ConfigIndexGet());
  sSyncExposure matched = SyncExposureOf(slave);
  AdjustSlaveTiming(masterTiming, slaveTiming, cam == masterCamera_ && syncState_ == 1, matched);
  const uint32_t before = matched.exposure;
  const uint64_t frameTicks = uint64_t{matched.frameLength} * slaveTiming.LineLengthGet();
  if (frameTicks <= before) matched.exposure = static_cast<uint32_t>(frameTicks);
  SyncExposureSet(slave, matched);
  follower.AdjustExposure(&slave, true);
  matched = SyncExposureOf(slave);
  matched.exposureUs = static_cast<uint32_t>(
      base::DivideOrZero(uint64_t{matched.exposure} * 1'000'000, uint64_t{slaveTiming.ClockGet()}));
  matched.analogGain =
      matched.exposure == 0
          ? 0
          : static_cast<uint32_t>(uint64_t{before} * matched.analogGain / matched.exposure);
  SyncExposureSet(slave, matched);
  follower.AdjustAEGains(&slave);
  slave.status = kFlagsAdjusted;
  (void)follower.AEUpdateSplitAndEnque(&slave, true);
}

int CImageCaptureQ8DualPrime::FSMMasterSyncExit() {
  SyncExit(masterCamera_ < kDualCameras ? masterCamera_ : 0);
  return 0;
}

void CImageCaptureQ8DualPrime::SyncExit(size_t camera) {
  SyncRecordExit(records_[camera], SyncCameraGet(camera), /*clearTag=*/false);
}

int CImageCaptureQ8DualPrime::FSMSlaveHWSyncTrigger(void* context) {
  auto& record = *static_cast<sSyncCameraRecord*>(context);
  SyncModeSet(PrimeOf(context).SyncCameraGet(record.camera), kSyncSlave);
  return 0;
}

int CImageCaptureQ8DualPrime::FSMSlaveSyncProcessFrame(void* context) {
  auto& record = *static_cast<sSyncCameraRecord*>(context);
  Prime& prime = PrimeOf(context);
  if (SlaveCaptureStep(record) && prime.syncState_ == 0) prime.Post(record.slave, kSlaveExit);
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
