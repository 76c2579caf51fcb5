// The rear group's frame events. Free running, each camera's events go to its own core filter,
// with the exposure sets applied at its frame end and rising sync. Synchronised, the master's RV
// sync leads the slaves' updates, a slave's frame end waits for the master's and takes over its
// frame settings, a divided slave skips frames on a countdown, and the group's synchronised frame
// ends when every camera's source is done.
#include "base/bits.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/IC/CImageCaptureCore.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/CImageCaptureQ8MultiSyncCams";

using q6isp::core::eCoreEvent;
using q6isp::core::eStopState;

// Marks a session entry's master fields as not applicable; 0 could not serve, being a valid camera
// index.
constexpr uint8_t kNotSynchronised = 0xFF;

}  // namespace

// The mode is looked at anew for each signal, so a change of syncState_ takes effect with the next
// event.
int CImageCaptureQ8MultiSyncCams::SignalProcessor(os::Semaphore signal) {
  if (syncState_ == multisync_mode::kFree) return SignalFree(signal);
  return SignalSynchronised(signal);
}

// Cameras that do not stream get 0, so no word from an earlier frame stays behind in them.
void CImageCaptureQ8MultiSyncCams::FrameSyncWordsSet(uint32_t word) {
  for (size_t i = 0; i < kRearCameras; ++i) {
    if (CImageCaptureCore* core = Core(i)) {
      core->SyncStateGet().frameSyncWord = core->StreamingGet() ? word : 0;
    }
  }
}

// Keeps a camera's session entry current. The identity fields are written only while the stored
// frame count is still 0; the rest is refreshed on each call.
void CImageCaptureQ8MultiSyncCams::SessionEntryRefresh(size_t camera) {
  CImageCaptureCore* core = Core(camera);
  sMultiCamSessionEntry& entry = core->SessionEntryGet();
  const int64_t frames = core->FrameTimesGet().frameStartCount;
  const bool synchronised = syncState_ != multisync_mode::kFree;
  // This tests the stored count, not the core's, so the block repeats until a first frame has been
  // counted and stored below.
  if (entry.frameCount.get() == 0) {
    CImageSensor* sensor = core->ImageSensorGet();
    entry.channel = core->CameraChannelGet();
    entry.statsMaster = synchronised ? static_cast<uint8_t>(group_.MasterGet()) : kNotSynchronised;
    entry.clockMaster =
        synchronised ? static_cast<uint8_t>(group_.HwSyncMasterGet()) : kNotSynchronised;
    entry.sensorConfig =
        sensor != nullptr ? static_cast<uint8_t>(sensor->CurrentConfigGet()) : uint8_t{0};
    CImageCaptureCore* clock = Core(group_.HwSyncMasterGet());
    // The clock camera's frame number at this camera's start, which relates the two frame counts;
    // free running there is no such relation and it is 0.
    entry.masterFrameAt =
        synchronised && clock != nullptr ? clock->FrameTimesGet().frameStartCount : 0;
  }
  entry.syncState = static_cast<uint8_t>(syncState_);
  // Storing a non-zero count is what freezes the identity fields above.
  entry.frameCount = frames;
  entry.afSkipPeriod = core->SyncStateGet().currentDivider;
  entry.zero = 0;
}

// In synchronised mode a camera whose frame stays pending keeps the whole group's frame open, so
// each present sensor dumps its events, not only the one that timed out.
void CImageCaptureQ8MultiSyncCams::FrameDoneTimeoutReport(size_t camera, bool synchronised) {
  CImageCaptureCore* core = Core(camera);
  const auto frames = static_cast<int>(core->FrameTimesGet().frameStartCount);
  if (synchronised) {
    VRN_ERROR("%s: SYNC \033[31m Frame done timeout!\033[0m frameCount = %d", core->NameGet(),
              frames);
    for (size_t i = 0; i < kRearCameras; ++i) {
      if (Core(i) != nullptr && Core(i)->ImageSensorGet() != nullptr) {
        Core(i)->ImageSensorGet()->EventDump();
      }
    }
    return;
  }
  VRN_ERROR("%s: \033[31mFrame done timeout!\033[0m frameCount = %d", core->NameGet(), frames);
  if (core->ImageSensorGet() != nullptr) core->ImageSensorGet()->EventDump();
}

// The exposure set is triggered before the sensor parameters are written. Frame ends that must not
// touch the sensor call AEUpdateTrigger(false) instead and leave UpdateSensorParams out.
void CImageCaptureQ8MultiSyncCams::CameraUpdate(size_t camera) {
  CImageCaptureCore* core = Core(camera);
  core->AEUpdateTrigger(true);
  core->UpdateSensorParams();
}

// ---- Free running ----

int CImageCaptureQ8MultiSyncCams::SignalFree(os::Semaphore signal) {
  // Go counts have a meaning only in a synchronised group; clearing them here keeps an old count
  // out of the first synchronised word.
  group_.GoCount() = 0;
  ++syncFrameCount_;
  // Only the counter field is filled; the go count and the synchronised mark that frame_sync::Word
  // adds are left out.
  FrameSyncWordsSet(static_cast<uint32_t>(frame_sync::kFrameCounter.of(syncFrameCount_)));
  int result = -1;
  for (size_t i = 0; i < kRearCameras; ++i) {
    CImageCaptureCore* core = Core(i);
    if (core == nullptr) continue;
    // Done before the core sees the signal, so its frame-end processing runs with the exposure
    // step already triggered.
    if (signal == core->EventGet(eCoreEvent::kFrameEnd)) {
      core->AEUpdateTrigger(false);
      SessionEntryRefresh(i);
    }
    // This only reports: the signal still goes to the core below. During a replay the timeout is
    // not reported.
    if (signal == core->EventGet(eCoreEvent::kFrameDoneTimeout) && !core->ReplayActive()) {
      FrameDoneTimeoutReport(i, false);
    }
    result = core->CameraSignalProcessor(signal);
    if (signal == core->EventGet(eCoreEvent::kFrameStart)) {
      // A stopping camera must not go on skipping frames: the sensor's interval returns to 1 and a
      // countdown left over from synchronised mode is dropped.
      if (core->StopStateGet() == eStopState::kStopRequested) {
        if (core->ImageSensorGet() != nullptr) core->ImageSensorGet()->FrameSkipIntervalSet(1);
        group_.RecordGet(i).skipCountdown = 0;
        group_.RecordGet(i).skipCountdownActive = 0;
      }
      // Follows the core's own frame-start processing, so the new settings are written early in
      // the frame that has just begun.
      CameraUpdate(i);
    }
    // Zero means that this core owned the signal, and the search ends. If no core takes it, the
    // caller gets the last core's result, or -1 without any core.
    if (result == 0) return 0;
  }
  return result;
}

// ---- Synchronised ----

bool CImageCaptureQ8MultiSyncCams::MasterWaits() const {
  // True while the master has a sensor but has not delivered a frame. The slaves then cannot wait
  // for its events, and RvSync, SlaveFvSync and DmaDone let them proceed on their own.
  const size_t master = group_.MasterGet();
  return members_[master].HasSensor() && !members_[master].DeliveredFrames();
}

// Decides whether the slave's next frame is used or a skip countdown starts. With a divider of 3
// the countdown starts at 2; the next master frame end lowers it to 1 and skips, the one after
// lowers it to 0 and lets the slave go, which makes one frame in three.
void CImageCaptureQ8MultiSyncCams::SkipDecision(size_t slave) {
  sCameraSyncRecord& record = group_.RecordGet(slave);
  sCoreSyncState& sync = Core(slave)->SyncStateGet();
  const sCameraSyncRecord& master = group_.RecordGet(group_.MasterGet());
  CImageSensor* sensor = Core(slave)->ImageSensorGet();
  // The sensor does not yet run with the skip ratio that the core expects; without a sensor
  // nothing can mismatch.
  const bool skipMismatch = sensor != nullptr && static_cast<int32_t>(sensor->SifrSkipRatioGet()) !=
                                                     sync.expectedSifrSkipRatio;
  // Any one of these forces a go: no division, no master frame end in this frame, a divider about
  // to change, a master switch that involves this slave, or a skip ratio still in transition.
  if (sync.currentDivider < 2 || master.fvArrived == 0 || sync.dividerChangePending != 0 ||
      group_.SwitchConcerns(slave) || skipMismatch) {
    record.skipCountdownActive = 0;
    sync.goFlag = 1;
    return;
  }
  record.skipCountdown = sync.currentDivider - 1u;
  record.skipCountdownActive = 1;
  sync.goFlag = 0;
}

// Must run before the slave's frame end is processed, so that the core finds the master's settings
// in its record.
void CImageCaptureQ8MultiSyncCams::MasterSettingsTake(size_t slave) {
  CImageCaptureCore* master = Core(group_.MasterGet());
  CImageCaptureCore* core = Core(slave);
  q6isp::sMetaData* from = master->FrameRecordGet();
  q6isp::sMetaData* to = core->FrameRecordGet();
  // If either record is missing the channel mask is not copied either. The two are also left alone
  // when both cores share one record.
  if (from == nullptr || to == nullptr || from == to) return;
  // The frame settings the master applied, and its channel mask, for the slave's frame.
  to->exposure = from->exposure;
  core->SyncStateGet().channelMask = master->SyncStateGet().channelMask;
}

// The in-flight mark falls only after the core has processed the frame end; SlaveAtMasterFv uses
// it to tell a running frame from a skipped one.
void CImageCaptureQ8MultiSyncCams::FrameEndProcess(size_t camera, os::Semaphore signal) {
  (void)Core(camera)->CameraSignalProcessor(signal);
  group_.RecordGet(camera).frameInFlight = 0;
}

int CImageCaptureQ8MultiSyncCams::SignalSynchronised(os::Semaphore signal) {
  const size_t master = group_.MasterGet();
  CImageCaptureCore* lead = Core(master);
  // Zoom is applied before the master's RvSync, ahead of the parameter updates that RvSync
  // triggers.
  if (lead != nullptr && signal == lead->EventGet(eCoreEvent::kFrameStart)) ApplySynchronizedZoom();
  for (size_t c = 0; c < kRearCameras; ++c) {
    CImageCaptureCore* core = Core(c);
    if (core == nullptr) continue;
    // Events that concern the group are handled by the first camera that owns them and end the
    // search. Other signals are offered to each core in turn until one returns 0.
    if (signal == core->EventGet(eCoreEvent::kFrameStart)) return RvSync(c, signal);
    if (signal == core->EventGet(eCoreEvent::kFrameEnd)) {
      return c == master ? MasterFvSync(signal) : SlaveFvSync(c, signal);
    }
    if (signal == core->EventGet(eCoreEvent::kCaptureDmaDone)) return DmaDone(c, signal);
    if (signal == core->EventGet(eCoreEvent::kSourceDone)) return SourceDone(c, signal);
    if (signal == core->EventGet(eCoreEvent::kFrameDoneTimeout) && !core->ReplayActive()) {
      FrameDoneTimeoutReport(c, true);
    }
    const int result = core->CameraSignalProcessor(signal);
    if (result == 0) return 0;
  }
  return -1;
}

// Start of a frame. The master's start updates its own sensor and those slaves that will not start
// a usable frame themselves; the remaining slaves are updated at their own start.
int CImageCaptureQ8MultiSyncCams::RvSync(size_t c, os::Semaphore signal) {
  CImageCaptureCore* core = Core(c);
  sCameraSyncRecord& record = group_.RecordGet(c);
  sCoreSyncState& sync = core->SyncStateGet();
  if (members_[c].DeliveredFrames()) {
    // Each go counted here is expected to end in SourceDone, which clears the pending mark; a
    // frame that starts without the go flag is only logged.
    if (sync.goFlag != 0) {
      ++group_.GoCount();
      record.issueGoPending = 1;
    } else {
      VRN_WARNING("Mismatch: ch %zu, issueGo %d, fc %d",
                  static_cast<size_t>(core->CameraChannelGet()), static_cast<int>(sync.goFlag),
                  static_cast<int>(core->FrameTimesGet().frameStartCount));
    }
  }
  const int result = core->CameraSignalProcessor(signal);
  const size_t master = group_.MasterGet();
  if (c == master) {
    // `master` was read before this call and stays in use for the rest of the pass.
    group_.MasterSlaveSwitch();
    CameraUpdate(master);
    SyncFrameMaskSet(SyncFrameMaskGet() | (1u << master));
    for (size_t s = 0; s < kRearCameras; ++s) {
      if (s == master || !members_[s].HasSensor() || !members_[s].DeliveredFrames()) continue;
      sCoreSyncState& slave = Core(s)->SyncStateGet();
      // A bracket or capture needs each frame, so a slave in the full-rate mask gets divider 1.
      // The pending mark makes SkipDecision give it a go.
      if (FullRateForced() && ((group_.FullRateMaskGet() >> s) & 1u) != 0) {
        if (slave.targetDivider != 1) slave.dividerChangePending = 1;
        slave.targetDivider = 1;
      }
      if (slave.currentDivider != slave.targetDivider) slave.dividerChangePending = 1;
      // These slaves are updated now because they are skipping or still have a frame in flight.
      // One with its go flag set and no frame in flight is left to its own frame start, in the
      // last branch below.
      if (slave.goFlag == 0 || group_.RecordGet(s).frameInFlight != 0) {
        CameraUpdate(s);
        SyncFrameMaskSet(SyncFrameMaskGet() | (1u << s));
      }
    }
  } else if (MasterWaits()) {
    group_.MasterSlaveSwitch();
    CameraUpdate(c);
  } else if (sync.goFlag != 0 && group_.RecordGet(master).frameInFlight != 0) {
    CameraUpdate(c);
  }
  // Last, because the tests above need the record as it stood before this frame start.
  record.RvSyncAdvance(core->FrameTimesGet().frameStartTime);
  return result;
}

bool CImageCaptureQ8MultiSyncCams::FullRateForced() const {
  // Without a record there are no applied settings to judge by, and the dividers stay as they are.
  const q6isp::sMetaData* record = Core(group_.MasterGet())->FrameRecordGet();
  if (record == nullptr) return false;
  // The master's applied settings of a bracket or a capture: its two bracketing flags and its
  // capture flag.
  const q6isp::sAEMetaData applied = q6isp::AERecordOf(record->exposure);
  return q6isp::CaptureBlockOf(applied).sequenceActive != 0 ||
         q6isp::CaptureBlockOf(applied).lastOfSequence != 0 ||
         q6isp::ScheduleFieldsOf(applied).flashFire != 0;
}

void CImageCaptureQ8MultiSyncCams::SyncWordsTag() {
  // The word has to be built before the count is cleared: it carries the number of goes since the
  // previous tag.
  const uint32_t word = frame_sync::Word(syncFrameCount_, group_.GoCount(), true);
  FrameSyncWordsSet(word);
  group_.GoCount() = 0;
}

// The master's frame end, which drives the group: slave exposures, sync words, the master's own
// frame, then each slave. The order matters because the slaves copy the master's record and
// channel mask.
int CImageCaptureQ8MultiSyncCams::MasterFvSync(os::Semaphore signal) {
  const size_t master = group_.MasterGet();
  CImageCaptureCore* lead = Core(master);
  sCameraSyncRecord& record = group_.RecordGet(master);
  // Before the first counted frame start no go can have been counted, so the first word is given
  // one.
  if (lead->FrameTimesGet().frameStartCount == 0) group_.GoCount() = 1;
  // Without a preceding frame start there is no frame to end. Returning 0 marks the signal as
  // handled, so it is not offered further.
  if (record.lastRvTime == 0) {
    VRN_WARNING("Spurious FVSync irq without RVSync, ignore!!");
    return 0;
  }
  // This advances syncFrameCount_, so SyncWordsTag has to follow it to carry the new number.
  MasterSlaveSynchronousUpdate();
  SyncWordsTag();
  // Set before the slaves are visited, because SkipDecision gives a go instead of a countdown
  // while this is 0.
  record.fvArrived = 1;
  // A stopping master will not finish another frame, and its pending mark would keep SourceDone
  // from closing the group's frame.
  if (lead->StopStateGet() == eStopState::kStopRequested) record.issueGoPending = 0;
  if (members_[master].SensorStreaming() && record.frameInFlight != 0) {
    lead->SyncStateGet().goFlag = 1;
    uint32_t& mask = lead->SyncStateGet().channelMask;
    for (size_t i = 0; i < kRearCameras; ++i) {
      // One bit for each delivering camera's channel: channels 0 and 1 add 0b11. It is filled
      // before the slave loop, where MasterSettingsTake copies it.
      if (members_[i].DeliveredFrames()) mask |= 1u << kRearCameraChannels[i];
    }
    FrameEndProcess(master, signal);
  }
  for (size_t s = 0; s < kRearCameras; ++s) {
    if (s == master || Core(s) == nullptr || !Core(s)->StreamingGet()) continue;
    SlaveAtMasterFv(s);
  }
  for (size_t i = 0; i < kRearCameras; ++i) {
    if (Core(i) != nullptr) SessionEntryRefresh(i);
  }
  return 0;
}

// Three cases: a slave with a frame in flight is finished here if its own frame end came first; a
// divided slave may stay in its skip; otherwise its frame end is processed now, although no signal
// of its own has arrived.
void CImageCaptureQ8MultiSyncCams::SlaveAtMasterFv(size_t s) {
  CImageCaptureCore* core = Core(s);
  sCameraSyncRecord& record = group_.RecordGet(s);
  sCoreSyncState& sync = core->SyncStateGet();
  const os::Semaphore frameEnd = core->EventGet(eCoreEvent::kFrameEnd);
  if (record.frameInFlight != 0) {
    if (record.fvArrived == 0) return;  // Its own frame end follows.
    SkipDecision(s);
    MasterSettingsTake(s);
    FrameEndProcess(s, frameEnd);
    return;
  }
  // A frame that a divided slave skips.
  if (record.skipCountdownActive != 0 && record.skipCountdown > 0) --record.skipCountdown;
  CImageSensor* sensor = core->ImageSensorGet();
  const bool skipMatches = sensor == nullptr || static_cast<int32_t>(sensor->SifrSkipRatioGet()) ==
                                                    sync.expectedSifrSkipRatio;
  const bool counting = record.skipCountdownActive != 0 && record.skipCountdown > 0;
  // A pending divider change, a skip ratio mismatch or a master switch ends the skip early,
  // whatever is left of the countdown.
  if (sync.dividerChangePending == 0 && skipMatches && counting && !group_.SwitchConcerns(s)) {
    sync.goFlag = 0;
    core->AEUpdateTrigger(false);
    SyncFrameMaskSet(SyncFrameMaskGet() | (1u << s));
    return;
  }
  // The skip is over for a slave that has already run: it goes, and the countdown is cleared so
  // that SkipDecision can start a new one after the next frame.
  if (core->FrameTimesGet().frameStartCount != 0) {
    sync.goFlag = 1;
    MasterSettingsTake(s);
    FrameEndProcess(s, frameEnd);
    record.skipCountdown = 0;
    record.skipCountdownActive = 0;
    return;
  }
  // No frame has started yet, so SkipDecision works out the go flag from the divider.
  SkipDecision(s);
  MasterSettingsTake(s);
  FrameEndProcess(s, frameEnd);
}

// A slave's own frame end. If it comes before the master's, it is only noted and SlaveAtMasterFv
// finishes it; otherwise it is processed here.
int CImageCaptureQ8MultiSyncCams::SlaveFvSync(size_t s, os::Semaphore signal) {
  CImageCaptureCore* core = Core(s);
  sCameraSyncRecord& record = group_.RecordGet(s);
  const size_t master = group_.MasterGet();
  const sCameraSyncRecord& lead = group_.RecordGet(master);
  // The master gives no frame ends yet, so the slave does the group's exposure update and tagging
  // in its place.
  if (MasterWaits()) {
    MasterSlaveSynchronousUpdate();
    SyncWordsTag();
  }
  if (core->StopStateGet() == eStopState::kStopRequested) record.issueGoPending = 0;
  const bool masterDelivers = members_[master].DeliveredFrames() || !members_[master].HasSensor();
  // The very first frame is not deferred, nor is any while the master does not deliver frames.
  if (lead.fvArrived == 0 && masterDelivers && core->FrameTimesGet().frameStartCount != 0) {
    record.fvArrived = 1;  // Processed after the master's frame end.
    return 0;
  }
  SkipDecision(s);
  // A master that has delivered nothing has no settings worth taking over.
  if (members_[master].DeliveredFrames()) MasterSettingsTake(s);
  CImageSensor* sensor = core->ImageSensorGet();
  // While the master is still on its way to a first frame, the core is not told of this frame end.
  // A replay, a stopped master or an active split readout lifts the hold.
  const bool hold = sensor != nullptr && sensor->SplitPDOnGet() == 0 &&
                    !members_[master].DeliveredFrames() &&
                    Core(master)->StopStateGet() != eStopState::kStopped && !core->ReplayActive();
  if (!hold) (void)core->CameraSignalProcessor(signal);
  // Cleared even when the signal was held back, so the next master frame end does not finish this
  // frame again.
  record.fvArrived = 0;
  record.frameInFlight = 0;
  return 0;
}

// Slaves' capture completions are passed on only after the master's frame end. Earlier ones are
// noted in dmaDoneSeen and delivered together with the master's own completion.
int CImageCaptureQ8MultiSyncCams::DmaDone(size_t c, os::Semaphore signal) {
  const size_t master = group_.MasterGet();
  if (c == master) {
    group_.RecordGet(master).dmaDoneSeen = 1;
    for (size_t i = 0; i < kRearCameras; ++i) {
      CImageCaptureCore* core = Core(i);
      sCameraSyncRecord& record = group_.RecordGet(i);
      if (core == nullptr || record.dmaDoneSeen == 0) continue;
      // A camera that neither streams nor replays keeps its mark and is passed over.
      if (!members_[i].SensorStreaming() && !core->ReplayActive()) continue;
      (void)core->CameraSignalProcessor(i == c ? signal
                                               : core->EventGet(eCoreEvent::kCaptureDmaDone));
      if (i != master) record.dmaDoneSeen = 0;
    }
    if (Core(master)->ReplayActive()) group_.RecordGet(master).dmaDoneSeen = 0;
    return 0;
  }
  sCameraSyncRecord& record = group_.RecordGet(c);
  // The master's frame end has passed, or none can be expected: there is nothing to wait for.
  if (group_.RecordGet(master).fvArrived != 0 || MasterWaits()) {
    record.dmaDoneSeen = 0;
    return Core(c)->CameraSignalProcessor(signal);
  }
  record.dmaDoneSeen = 1;
  return 0;
}

int CImageCaptureQ8MultiSyncCams::SourceDone(size_t c, os::Semaphore signal) {
  const int result = Core(c)->CameraSignalProcessor(signal);
  // The frame closes with the last pending camera. With three goes the first two calls return at
  // the loop and the third reaches validateForFDTO.
  group_.RecordGet(c).issueGoPending = 0;
  for (size_t i = 0; i < kRearCameras; ++i) {
    if (members_[i].HasSensor() && group_.RecordGet(i).issueGoPending != 0) return result;
  }
  validateForFDTO();
  return result;
}

void CImageCaptureQ8MultiSyncCams::validateForFDTO() {
  // The synchronised frame ends (the slaves' skip ratios are compared to no further effect).
  SyncFrameMaskSet(0);
  // Cleared for the camera that was master during this frame, hence before SwitchComplete.
  group_.RecordGet(group_.MasterGet()).fvArrived = 0;
  group_.SwitchComplete();
}

}  // namespace q6isp::ic
