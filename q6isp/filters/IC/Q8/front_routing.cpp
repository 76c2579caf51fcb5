// The front pair's signal and buffer routing: frame events drive the machines, and while the
// pair is synchronised the slave's frame end is processed after the master's within one frame.
// Each frame end refreshes the camera's session entry.
#include <cstring>

#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualFront.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

// Decides for each signal and buffer whether the pair handles it or the wrapper does.
// SignalProcessor finds the camera that the signal belongs to, posts its frame-start events and
// picks the free-running or synced route by syncState_; a route that returns 0 has consumed the
// signal, while -1 passes it on to the wrapper. In the synced route the machines' states, read
// right after events are posted, decide when the slave's frame end reaches its filter.
// BufferProcessor diverts exposure results that must wait, keeping one per camera and one
// bracketing request for the pair.
constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/front_routing";

using namespace sync_event;

constexpr size_t kAEResultPin = 0;
constexpr uint8_t kUnsynced = 0xFF;

/// What pin 0 needs of an exposure result: its update flags and its bracketing request.
struct AEResultView {
  uint16_t flags = 0;
  bool bracketing = false;
  uint32_t captureFrames = 0;  ///< Frames of the request's capture.
};

AEResultView AEResultOf(const CBuffer* buffer) {
  AEResultView view;
  if (buffer == nullptr) return view;
  const std::span<std::byte> data = buffer->DataGet(0);
  if (data.size() < sizeof(sAEMetaDataExt)) {
    // A buffer too short for the extended record still yields its flags if it holds two bytes;
    // bracketing then stays false.
    if (data.size() >= sizeof(uint16_t)) std::memcpy(&view.flags, data.data(), sizeof(uint16_t));
    return view;
  }
  uint8_t bracketFlag = 0;
  uint8_t frameCount = 0;
  std::memcpy(&view.flags, data.data() + offsetof(sAEMetaDataExt, core.status), sizeof(uint16_t));
  std::memcpy(&bracketFlag, data.data() + offsetof(sAEMetaDataExt, bracketFlag), 1);
  std::memcpy(&frameCount, data.data() + offsetof(sAEMetaDataExt, frameCount), 1);
  view.bracketing = bracketFlag != 0;
  // The record stores one less than the number of frames: 4 means 5. Widening before the addition
  // lets 255 give 256.
  view.captureFrames = uint32_t{frameCount} + 1;
  return view;
}

}  // namespace

int CImageCaptureQ8DualFront::SignalProcessor(os::Semaphore signal) {
  // The watchdog belongs to no camera, so it is tested before the search; RouteSynced starts it on
  // slave frame ends.
  if (signal == watchdogSemaphore_) {
    Post(master_, kSlaveLost);
    return 0;
  }
  for (size_t camera = 0; camera < kDualCameras; ++camera) {
    CSyncCamera* const filter = SyncCameraGet(camera);
    if (filter == nullptr) continue;
    const sFrameSignals frame = filter->FrameSignalsGet();
    if (signal != frame.frameStart && signal != frame.frameEnd && signal != frame.frameDone &&
        signal != frame.frameDoneTimeout) {
      continue;
    }
    // Posting the events does not consume the signal: both routes return -1 for a frame start, so
    // the wrapper still processes it.
    if (signal == frame.frameStart) FrameStartEvents(camera);
    const int routed = syncState_ == 0 ? RouteFreeRunning(signal, camera, frame)
                                       : RouteSynced(signal, camera, frame);
    if (routed == 0) return 0;
    break;
  }
  return CImageCaptureWrapper::SignalProcessor(signal);
}

void CImageCaptureQ8DualFront::FrameStartEvents(size_t camera) {
  if (camera == masterCamera_) {
    if (!Idle(master_)) Post(master_, kMasterFrameStart);
  } else {
    fsm::Machine* const slave = records_[camera].slave;
    // The state is read before kSlaveStart is posted, as that event may move the machine out of
    // kSlaveWaitFirst.
    if (CFSM::Get(slave) == kSlaveWaitFirst) Post(master_, kSlaveFirstFrameStart);
    if (!Idle(slave)) Post(slave, kSlaveStart);
  }
  // Tying the zoom to the statistics master's frame start applies it once per frame of the pair,
  // not once per camera.
  if (syncState_ != 0 && camera == statsMaster_) ApplySynchronizedZoom();
}

int CImageCaptureQ8DualFront::RouteFreeRunning(os::Semaphore signal, size_t camera,
                                               const sFrameSignals& frame) {
  if (signal == frame.frameEnd) {
    if (camera == masterCamera_) {
      if (!Idle(master_)) Post(master_, kMasterFrameEndFree);
    } else if (!Idle(records_[camera].slave)) {
      Post(records_[camera].slave, kSlaveEndFree);
    }
    // The entry is refreshed before -1 lets the wrapper process the frame end.
    SessionEntryRefresh(camera, /*synced=*/false);
    return -1;
  }
  if (signal == frame.frameDoneTimeout) {
    CSyncCamera& filter = *SyncCameraGet(camera);
    (void)filter.CameraSignalProcessor(signal);
    // The timeout is reported only while no counted capture is running; in both cases the filter
    // has handled it, so 0 keeps the wrapper from doing so again.
    if (filter.CountedCaptureFramesGet() == 0) {
      if (camera == masterCamera_) {
        VRN_ERROR("%s: \033[31mFrame done timeout!\033[0m frameCount = %d", NameOf(filter),
                  static_cast<int>(filter.FrameCountGet()));
      } else {
        VRN_ERROR("%s: \033[31mFrame done timeout!\033[0m frameCount = %d", NameOf(filter),
                  static_cast<int>(filter.FrameCountGet()));
      }
      filter.SensorEventLogDump();
    }
    return 0;
  }
  return -1;
}

int CImageCaptureQ8DualFront::RouteSynced(os::Semaphore signal, size_t camera,
                                          const sFrameSignals& frame) {
  const size_t slave = slaveCamera_;
  CSyncCamera& filter = *SyncCameraGet(camera);
  CSyncCamera* const follower = SyncCameraGet(slave);
  const bool master = camera == masterCamera_;
  if (signal == frame.frameEnd && master) {
    // A slave that has a sensor but is not streaming loses its sync history before this frame end
    // is processed, so its next start counts from 0.
    if (follower != nullptr && follower->SensorGet() != nullptr &&
        !follower->SensorStreamingGet()) {
      records_[slave].firstSync = 0;
      records_[slave].frameEndOrder = 0;
    }
    (void)filter.CameraSignalProcessor(signal);
    const int state = CFSM::Get(master_);
    // The slave's frame end is run here on its behalf, right after the master's. This is how an
    // end that came early, and was held back in the kSlaveEndSeen branch below, gets processed.
    if ((state == kSynced || state == kSlaveAhead) && follower != nullptr) {
      (void)follower->CameraSignalProcessor(follower->FrameSignalsGet().frameEnd);
    } else if (state == kMasterDoneFirst) {
      Post(records_[slave].slave, kSlaveMasterDone);
    }
    SessionEntryRefresh(masterCamera_, /*synced=*/true);
    SessionEntryRefresh(slave, /*synced=*/true);
    return 0;
  }
  if (signal == frame.frameEnd) {
    fsm::Machine* const machine = records_[camera].slave;
    // The machine must take the event first, since its resulting state decides what happens to
    // this frame end.
    Post(machine, kSlaveEnd);
    const int state = CFSM::Get(machine);
    // The slave finished before the master: its filter is not called now, and the master machine
    // is told to expect the early end.
    if (state == kSlaveEndSeen) {
      Post(master_, kSlaveFrameEndEarly);
      return 0;
    }
    if (state == kSynced || state == kIdle) {
      (void)filter.CameraSignalProcessor(signal);
      // An idle slave machine is no longer in step, so its frame is still processed but reported
      // to the master as lost.
      Post(master_, state == kSynced ? kSlaveFrameEnd : kSlaveLost);
    }
    // Each slave frame end that gets this far starts the watchdog again with a time based on the
    // frame rate. If it fires, SignalProcessor posts kSlaveLost. Counted captures do not start it.
    if (filter.CountedCaptureFramesGet() == 0) WatchdogStart(filter.StreamingFrameRateGet());
    return 0;
  }
  if (signal == frame.frameDone) {
    (void)filter.CameraSignalProcessor(signal);
    // The slave's frame done stamps at once, without asking the machines.
    if (!master) {
      FrameDoneStamp();
      return 0;
    }
    if (!Idle(master_)) {
      Post(master_, kMasterFrameDone);
      Post(records_[slave].slave, kSlaveMasterDone);
      // Read after both machines have taken the master's frame done, so the stamp and the in-step
      // event depend on the updated state.
      const int state = CFSM::Get(master_);
      if (state == kSynced || state == kSlaveAhead) {
        Post(records_[slave].slave, kSlaveMasterDoneInStep);
        FrameDoneStamp();
      }
    }
    return 0;
  }
  if (signal == frame.frameDoneTimeout) {
    (void)filter.CameraSignalProcessor(signal);
    if (filter.CountedCaptureFramesGet() == 0) {
      if (master) {
        VRN_ERROR("%s: SYNC \033[31m Frame done timeout!\033[0m frameCount = %d", NameOf(filter),
                  static_cast<int>(filter.FrameCountGet()));
      } else {
        VRN_ERROR("%s: SYNC \033[31m Frame done timeout!\033[0m frameCount = %d", NameOf(filter),
                  static_cast<int>(filter.FrameCountGet()));
      }
      // Both sensors' logs are dumped whichever camera timed out, since the cause may lie in the
      // other one.
      for (size_t k = 0; k < kDualCameras; ++k) {
        if (CSyncCamera* const each = SyncCameraGet(k)) each->SensorEventLogDump();
      }
    }
    return 0;
  }
  return -1;
}

void CImageCaptureQ8DualFront::FrameDoneStamp() {
  for (size_t k = 0; k < kDualCameras; ++k) {
    if (CSyncCamera* const each = SyncCameraGet(k)) each->MetaSyncTagStamp();
  }
}

const char* CImageCaptureQ8DualFront::NameOf(CSyncCamera& filter) {
  CICBase* const ic = filter.CaptureChannelGet();
  // A camera without a capture channel gets an empty name, so the log calls need no check of their
  // own.
  return ic != nullptr ? ic->FilterObjectGet()->NameGet() : "";
}

void CImageCaptureQ8DualFront::SessionEntryRefresh(size_t camera, bool synced) {
  CSyncCamera* const filter = SyncCameraGet(camera);
  if (filter == nullptr) return;
  sGroupSyncFields& sync = filter->SyncFieldsGet();
  sMultiCamSessionEntry& entry = sync.session;
  const int64_t frames = filter->FrameCountGet();
  // The role fields are written only while the count is 0 and then stay as they were. A slave
  // whose first frame comes when the clock master has counted 12 keeps masterFrameAt 12.
  if (frames == 0) {
    // The roles of the camera's first frame.
    CSyncCamera* const clock = SyncCameraGet(clockMaster_);
    entry.channel = static_cast<uint32_t>(FirstChannelGet() + camera);
    entry.statsMaster = synced ? static_cast<uint8_t>(statsMaster_) : kUnsynced;
    entry.clockMaster = synced ? static_cast<uint8_t>(clockMaster_) : kUnsynced;
    entry.sensorConfig = static_cast<uint8_t>(filter->ConfigIndexGet());
    entry.masterFrameAt =
        synced && clock != nullptr ? static_cast<uint32_t>(clock->FrameCountGet()) : 0;
  }
  entry.syncState = static_cast<uint8_t>(syncState_);
  entry.frameCount = frames;
  entry.afSkipPeriod = sync.afSkipPeriod;
  entry.zero = 0;
}

void CImageCaptureQ8DualFront::BufferProcessor(size_t index, std::span<CBuffer*> buffers,
                                               std::span<std::byte> extra) {
  const size_t camera = CameraOfInput(index);
  // Only the exposure result pin of the pair's two cameras is looked at; other pins and empty
  // spans go straight to the wrapper.
  if (index % kCameraInputPins != kAEResultPin || camera >= kDualCameras || buffers.empty()) {
    CImageCaptureWrapper::BufferProcessor(index, buffers, extra);
    return;
  }
  sSyncCameraRecord& record = records_[camera];
  const AEResultView result = AEResultOf(buffers[0]);
  // Sync is off but a machine is still active, so a result that carries update flags is held back;
  // one without flags passes on.
  if (syncState_ == 0 && (!Idle(master_) || !Idle(record.slave)) && result.flags != 0) {
    // One buffer is held; an earlier one goes back to its pool rather than being lost.
    if (record.heldAE != nullptr) record.heldAE->Release();
    // The record now owns this buffer, so only the remaining ones are released.
    record.heldAE = buffers[0];
    for (CBuffer* other : buffers.subspan(1)) {
      if (other != nullptr) other->Release();
    }
    return;
  }
  // A bracketing request is kept once for the pair, whichever camera it came from. A newer request
  // releases the older one and replaces its frame count.
  if (syncState_ != 0 && result.bracketing) {
    if (pendingBracketing_ != nullptr) pendingBracketing_->Release();
    pendingBracketing_ = buffers[0];
    captureFrames_ = result.captureFrames;
    for (CBuffer* other : buffers.subspan(1)) {
      if (other != nullptr) other->Release();
    }
    return;
  }
  CImageCaptureWrapper::BufferProcessor(index, buffers, extra);
}

}  // namespace q6isp::ic
