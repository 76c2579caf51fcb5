// The rear group's roles, dividers and synchronisation switch.
#include "q6isp/filters/IC/Q8/multisync_group.h"

#include <algorithm>
#include <cstring>

#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

// Keeps which of the four rear cameras leads in hardware sync, exposure and statistics, and hands
// that to the core filters through each member's sCoreSyncState. Property writes and
// MasterSlaveParamsSet record what is asked for; MasterSlaveSwitch pushes roles, dividers and
// parameter sets to the members, and SwitchComplete then makes the requested master the current
// one. Turning synchronisation on or off sets the wrapper's mode word and the other cameras'
// sensors directly, while the hardware-sync master changes in the FSM actions behind the posted
// events. CaptureStart and CaptureStop bracket each camera's capture, and the last stop returns
// the group to free running.
constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams";

// A raw 256 means 1.0, so a written 384 becomes 1.5.
constexpr float kFixedPointOne = 256.0F;
/// Property 0x5A6's value 0: every camera runs every frame.
constexpr uint32_t kAllFullRate = 255;

}  // namespace

// heldBuffer is deliberately outside this reset: a buffer still held stays in the record until
// LeaveSync returns it.
void sCameraSyncRecord::CaptureStartReset() {
  lastRvTime = 0;
  predictedRvTime = 0;
  std::memset(work, 0, sizeof work);
  dmaDoneSeen = 0;
  frameInFlight = 0;
  fvArrived = 0;
  skipCountdownActive = 0;
  skipCountdown = 0;
  issueGoPending = 0;
  syncCapture = 0;
  captureStarted = 1;
}

void sCameraSyncRecord::RvSyncAdvance(uint64_t time) {
  const uint64_t previous = lastRvTime;
  lastRvTime = time;
  // Extrapolates one interval ahead: syncs at 900 and 1000 predict 1100. After a reset the
  // previous time is 0, so a real interval needs two syncs.
  predictedRvTime = 2 * time - previous;
  dmaDoneSeen = 0;
  fvArrived = 0;
  frameInFlight = 1;
}

CMultiSyncGroup::CMultiSyncGroup(CMultiSyncHost& host, uint32_t& syncMode, uint32_t& frameCounter)
    : host_(host), syncMode_(syncMode), frameCounter_(frameCounter) {
  for (size_t i = 0; i < kRearCameras; ++i) records_[i].camera = static_cast<uint32_t>(i);
}

// An empty position answers false, so a true result also tells the caller that the member pointer
// can be dereferenced. The index itself is not checked.
bool CMultiSyncGroup::HasSensor(size_t camera) const {
  return members_[camera] != nullptr && members_[camera]->HasSensor();
}

bool CMultiSyncGroup::SensorStreaming(size_t camera) const {
  return HasSensor(camera) && members_[camera]->SensorStreaming();
}

bool CMultiSyncGroup::SwitchConcerns(size_t camera) const {
  return switchPending_ != 0 && (camera == master_ || camera == requestedMaster_);
}

void CMultiSyncGroup::LogInvalidChannel(int64_t channel) const {
  VRN_LOG_AT(host_.DebugLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
             "invalid ch %d in MultiSyncCams", static_cast<int>(channel));
}

// A stored 0 means no rate yet and must not enter the minimum, or it would win every time. With
// 7680 (30 frames a second) stored, 6144 (24) replaces it and a later 7680 changes nothing.
void CMultiSyncGroup::GroupFrameRateTake(uint16_t rate) {
  groupFrameRate_ = groupFrameRate_ == 0 ? rate : std::min(groupFrameRate_, rate);
}

// ---- Properties ----

CMultiSyncGroup::Property CMultiSyncGroup::PropertyWrite(size_t camera, uint32_t property,
                                                         Le<uint32_t>& value) {
  using namespace multisync_property;
  const uint32_t v = value;
  switch (property) {
    case kSlaveDivider: {
      // While free running the divider belongs to the camera's own core filter, so the write is
      // passed on untouched.
      if (syncMode_ == multisync_mode::kFree) return Property::kRoute;
      sCoreSyncState& sync = members_[camera]->SyncStateGet();
      sync.configuredDivider = static_cast<uint16_t>(v != 0 ? v : kDefaultSlaveDivider);
      // The default goes back into the command too, so the sender reads the divider really stored:
      // writing 0 answers 3.
      if (v == 0) value = kDefaultSlaveDivider;
      return Property::kTaken;
    }
    case kSyncControl:
      if (v == multisync_control::kOn) {
        SyncOn();
      } else if (v == multisync_control::kOff) {
        SyncOff();
      } else if (v == multisync_control::kCaptureRequest) {
        SyncCaptureRequest();
      } else {
        // An unknown value is logged but still counts as taken; it does not reach the core filter.
        VRN_LOG_AT(host_.DebugLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                   "wrong value ! \n");
      }
      return Property::kTaken;
    case kExposureRatio:
      exposureRatio_[camera] = static_cast<float>(v) / kFixedPointOne;
      VRN_LOG_AT(host_.DebugLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
                 "ISP_PROPERTY_IC_MASTER_SLAVE_AE_RATIO ch %zu = %f\n",
                 static_cast<size_t>(kRearCameraChannels[camera]),
                 static_cast<double>(exposureRatio_[camera]));
      return Property::kTaken;
    case kHwSyncMaster:
      // A camera index; one outside the group would index past the cameras.
      if (v >= kRearCameras) {
        LogInvalidChannel(v);
      } else {
        hwSyncMaster_ = v;
      }
      return Property::kTaken;
    case kMaster: {
      // This value is a channel, unlike kHwSyncMaster's index: 4 selects camera 2 here but is
      // refused there.
      const int selected = RearCameraOf(v);
      if (selected < 0) {
        LogInvalidChannel(v);
        return Property::kTaken;
      }
      MasterRequest(static_cast<size_t>(selected));
      StatsMasterChoose(requestedMaster_);
      // With raw replay on any camera the roles are applied at once instead of at a frame
      // boundary. One call updates the whole group, hence the break.
      for (size_t i = 0; i < kRearCameras; ++i) {
        if (members_[i] != nullptr && members_[i]->RawReplayActive()) {
          MasterSlaveSwitch();
          break;
        }
      }
      return Property::kTaken;
    }
    case kSplitRatio:
      splitRatio_ = static_cast<float>(v) / kFixedPointOne;
      VRN_LOG_AT(host_.DebugLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
                 "ISP_PROPERTY_IC_MASTER_SLAVE_EXP_SPLIT_RATIO deprecated in MultiSyncCams\n");
      return Property::kTaken;
    case kStatsMasterChannel: {
      // In statistics master mode the value is the channel itself; otherwise the configurator
      // first translates it to that channel's master.
      const uint32_t channel = host_.StatsMasterModeOn() ? v : host_.MasterChannelGet(v);
      const int stats = RearCameraOf(channel);
      if (stats < 0) {
        LogInvalidChannel(channel);
      } else {
        statsMaster_ = static_cast<uint32_t>(stats);
      }
      return Property::kTaken;
    }
    case kFullRateMask:
      fullRateMask_ = v != 0 ? v : kAllFullRate;
      return Property::kTaken;
    default:
      return Property::kRoute;
  }
}

// The master is answered as a camera index, not a channel, and is the one in force rather than one
// still requested. On false the output is left unwritten.
bool CMultiSyncGroup::PropertyRead(uint32_t property, uint32_t* value) const {
  if (property == multisync_property::kSyncControl) {
    *value = syncMode_;
    return true;
  }
  if (property == multisync_property::kMaster) {
    *value = master_;
    return true;
  }
  return false;
}

// ---- Masters ----

void CMultiSyncGroup::MasterRequest(size_t camera) {
  requestedMaster_ = static_cast<uint32_t>(camera);
  // A streaming camera only becomes the requested master here; master_ follows in SwitchComplete,
  // after MasterSlaveSwitch has seen the two differ.
  if (!SensorStreaming(camera)) master_ = requestedMaster_;
}

void CMultiSyncGroup::StatsMasterChoose(size_t other) {
  if (host_.StatsMasterModeOn()) {
    const int stats = RearCameraOf(host_.StatsMasterChannelGet());
    // A configurator channel outside the group keeps the previous statistics master.
    if (stats >= 0) statsMaster_ = static_cast<uint32_t>(stats);
    return;
  }
  statsMaster_ = static_cast<uint32_t>(other);
}

int CMultiSyncGroup::MasterSlaveParamsSet(const sCICMasterSlaveArguments& arguments) {
  // Everything is checked before anything changes: a refused set leaves the group as it was.
  const size_t slaves = arguments.slaveCount;
  if (slaves > kMasterSlaveMaxSlaves) {
    VRN_LOG_AT(host_.DebugLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "MasterSlaveParamsSet: %zu slaves, at most %zu\n", slaves, kMasterSlaveMaxSlaves);
    return -1;
  }
  const int master = RearCameraOf(arguments.masterChannel);
  const bool statsGiven = arguments.statsChannelGiven.get() != 0;
  // Without a given channel this copies the master's result, so a bad master makes both negative
  // and the log below names the master.
  const int stats = statsGiven ? RearCameraOf(arguments.statsChannel) : master;
  int slaveCamera[kMasterSlaveMaxSlaves] = {};
  for (size_t k = 0; k < slaves; ++k) {
    slaveCamera[k] = RearCameraOf(arguments.slaves[k].channel);
    if (slaveCamera[k] < 0) {
      LogInvalidChannel(arguments.slaves[k].channel);
      return -1;
    }
  }
  if (master < 0 || stats < 0) {
    LogInvalidChannel(master < 0 ? arguments.masterChannel : arguments.statsChannel);
    return -1;
  }

  MasterRequest(static_cast<size_t>(master));
  StatsMasterChoose(static_cast<size_t>(stats));

  // The master's record is built first as the template for the slaves; two slaves give a camera
  // count of 3.
  sMasterSlaveParams& lead = params_[static_cast<size_t>(master)];
  lead = {.valid = 1,
          .slave = 1,
          .cameras = static_cast<uint16_t>(slaves + 1),
          .masterChannel = arguments.masterChannel,
          .reserved = 0,
          .slots = {}};
  for (size_t k = 0; k < slaves; ++k) {
    const sCICMasterSlaveEntry& entry = arguments.slaves[k];
    lead.slots[k] = {.channel = entry.channel, .value = entry.value};
    sMasterSlaveParams& record = params_[static_cast<size_t>(slaveCamera[k])];
    record.valid = 1;
    record.slave = entry.flag;
    record.cameras = lead.cameras;
    // A position without a member still gets its parameter record; only the divider is dropped.
    if (CMultiSyncMember* member = members_[static_cast<size_t>(slaveCamera[k])]) {
      member->SyncStateGet().configuredDivider = static_cast<uint16_t>(entry.divider.get());
    }
  }
  const bool masterStreams = SensorStreaming(requestedMaster_);
  for (size_t k = 0; k < slaves; ++k) {
    const auto slave = static_cast<size_t>(slaveCamera[k]);
    // Needs its own loop, because the list is complete only after every slot of the lead is
    // filled. Bytes before the offset stay the slave's own.
    std::memcpy(reinterpret_cast<std::byte*>(&params_[slave]) + kMasterSlaveListOffset,
                reinterpret_cast<const std::byte*>(&lead) + kMasterSlaveListOffset,
                sizeof(sMasterSlaveParams) - kMasterSlaveListOffset);
    // With a streaming master the new set waits in params_ until MasterSlaveSwitch copies it;
    // otherwise the slaves get it now.
    if (!masterStreams && members_[slave] != nullptr) {
      members_[slave]->SyncStateGet().params = params_[slave];
    }
  }
  return 0;
}

void CMultiSyncGroup::MasterSlaveSwitch() {
  if (requestedMaster_ != master_) switchPending_ = 1;
  // Looks at the master still in force, not the requested one: it has a sensor but no frame-start
  // stamp yet.
  const bool masterWaits = HasSensor(master_) && !members_[master_]->DeliveredFrames();
  for (size_t i = 0; i < kRearCameras; ++i) {
    CMultiSyncMember* member = members_[i];
    if (member == nullptr) continue;
    sCoreSyncState& sync = member->SyncStateGet();
    // The core filters learn the new master here, before master_ itself changes in SwitchComplete.
    sync.master = i == requestedMaster_ ? 1 : 0;
    uint16_t target = sync.SlaveDivider();
    if (i == requestedMaster_) {
      target = 1;
    } else if (masterWaits) {
      // Until the master delivers, the slaves run undivided. This case comes before the stop
      // check, so a stopping camera keeps its countdown for now.
      target = 1;
      goCount_ = 1;
    } else if (member->StopStateGet() == stop_state::kRequested) {
      target = 1;
      records_[i].skipCountdown = 0;
      records_[i].skipCountdownActive = 0;
    }
    (void)sync.TargetSet(target);
    sync.statsMaster = i == statsMaster_ ? 1 : 0;
    // A record never filled by MasterSlaveParamsSet must not overwrite the core filter's own
    // parameters.
    if (params_[i].valid != 0) sync.params = params_[i];
  }
}

void CMultiSyncGroup::SwitchComplete() {
  if (switchPending_ == 0) return;
  // Takes the latest request, even one made after the switch was marked pending.
  master_ = requestedMaster_;
  switchPending_ = 0;
}

// ---- Synchronisation on and off ----

void CMultiSyncGroup::SyncOn() {
  syncMode_ = multisync_mode::kSynchronised;
  if (!HasSensor(hwSyncMaster_)) return;
  // The loop below leaves the hardware master's sensor mode alone; FSMMultiSyncHWSyncTrigger sets
  // it to kSyncMaster.
  host_.MachinePost(multisync_event::kHwSyncTrigger);
  for (size_t i = 0; i < kRearCameras; ++i) {
    if (members_[i] == nullptr) continue;
    if (i != hwSyncMaster_ && HasSensor(i)) members_[i]->SensorSyncModeSet(kSyncSlave);
    sCoreSyncState& sync = members_[i]->SyncStateGet();
    (void)sync.TargetSet(i == master_ ? uint16_t{1} : sync.SlaveDivider());
  }
}

// The caller must have checked that the member exists.
void CMultiSyncGroup::LeaveSync(size_t camera) {
  sCameraSyncRecord& record = records_[camera];
  record.syncCapture = 0;
  if (record.heldBuffer != nullptr) {
    CBuffer* held = record.heldBuffer;
    // Cleared before the hand-over, so the record no longer names a buffer that the core filter
    // owns again.
    record.heldBuffer = nullptr;
    members_[camera]->HeldBufferReturn(held);
  }
  members_[camera]->SensorSyncModeSet(kSyncFreeRunning);
  members_[camera]->SyncStateGet().LeadAlone();
}

void CMultiSyncGroup::SyncOff() {
  syncMode_ = multisync_mode::kFree;
  for (size_t i = 0; i < kRearCameras; ++i) {
    if (members_[i] == nullptr) continue;
    // The hardware master is skipped here and leaves through the posted kExit, whose action calls
    // LeaveSync for it.
    if (i != hwSyncMaster_ && HasSensor(i)) LeaveSync(i);
    (void)members_[i]->SyncStateGet().TargetSet(1);
  }
  host_.MachinePost(multisync_event::kExit);
}

void CMultiSyncGroup::SyncCaptureRequest() {
  captureNow_ = 0;
  syncMode_ = multisync_mode::kCapture;
  host_.MachinePost(multisync_event::kCaptureFrame);
}

int CMultiSyncGroup::FSMMultiSyncHWSyncTrigger() {
  captureNow_ = 0;
  // This is the wrapper's own counter, so its frame count restarts with the hardware sync.
  frameCounter_ = 0;
  if (HasSensor(hwSyncMaster_)) members_[hwSyncMaster_]->SensorSyncModeSet(kSyncMaster);
  return 0;
}

int CMultiSyncGroup::FSMMultiSyncCaptureFrame() {
  for (sCameraSyncRecord& record : records_) record.captureRequest = 1;
  return 0;
}

int CMultiSyncGroup::FSMMultiSyncExit() {
  if (members_[hwSyncMaster_] != nullptr) LeaveSync(hwSyncMaster_);
  return 0;
}

// ---- Capture start and stop ----

void CMultiSyncGroup::CaptureStart(size_t camera) { records_[camera].CaptureStartReset(); }

bool CMultiSyncGroup::CaptureStop(size_t camera) {
  records_[camera].captureStarted = 0;
  // Dropped at any camera's stop, not just the last. With cameras 0 and 2 capturing, stopping 0
  // returns false below; stopping 2 then resets mode and rate.
  fullRateMask_ = 0;
  for (const sCameraSyncRecord& record : records_) {
    if (record.captureStarted != 0) return false;
  }
  syncMode_ = multisync_mode::kFree;
  groupFrameRate_ = 0;
  return true;
}

}  // namespace q6isp::ic
