// A rear pair's signal and buffer routing: while synchronised the slave's frame end is processed
// after the master's within one frame, and exposure results are held or taken as bracketing
// requests; principal-point updates go to the lens pair's driver.
#include <cstring>

#include "q6isp/drivers/Distortion/CDistDrv.h"
#include "q6isp/filters/IC/Q8/CImageCaptureQ8DualPrime.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/core/CLogger.h"

namespace q6isp::ic {
namespace {

constexpr char kLogSource[] = "./q6isp/filters/IC/Q8/prime_routing";

using namespace sync_event;

constexpr size_t kAEResultPin = 0;
constexpr size_t kFocusResultPin = 1;
constexpr size_t kPrincipalPins[] = {9, 10};
constexpr uint8_t kSingleFrameRequest = 0x65;

/// A principal-point update: three doubles and an index.
struct PrincipalUpdate {
  double x;
  double y;
  double scale;
  int64_t index;
};
static_assert(sizeof(PrincipalUpdate) == 32);

struct AEResultView {
  uint16_t flags = 0;
  bool bracketing = false;
  uint8_t type = 0;
  uint32_t captureFrames = 0;
};

AEResultView AEResultOf(const CBuffer* buffer) {
  AEResultView view;
  if (buffer == nullptr) return view;
  const std::span<std::byte> data = buffer->DataGet(0);
  if (data.size() >= sizeof(uint16_t)) std::memcpy(&view.flags, data.data(), sizeof(uint16_t));
  if (data.size() < sizeof(sAEMetaDataExt)) return view;
  uint8_t flag = 0;
  uint8_t count = 0;
  std::memcpy(&flag, data.data() + offsetof(sAEMetaDataExt, bracketFlag), 1);
  std::memcpy(&view.type, data.data() + offsetof(sAEMetaDataExt, bracketingMode), 1);
  std::memcpy(&count, data.data() + offsetof(sAEMetaDataExt, frameCount), 1);
  view.bracketing = flag != 0;
  view.captureFrames = view.type == kSingleFrameRequest ? 1 : uint32_t{count} + 1;
  return view;
}

void ReleaseFrom(std::span<CBuffer*> buffers) {
  for (CBuffer* buffer : buffers) {
    if (buffer != nullptr) buffer->Release();
  }
}

}  // namespace

int CImageCaptureQ8DualPrime::SignalProcessor(os::Semaphore signal) {
  const size_t master = masterCamera_ < kDualCameras ? masterCamera_ : 0;
  const size_t slave = 1 - master;
  CSyncCamera* const masterFilter = SyncCameraGet(master);
  CSyncCamera* const slaveFilter = SyncCameraGet(slave);
  bool replaySlaveEnd = false;
  if (syncState_ != 0 && masterFilter != nullptr && slaveFilter != nullptr) {
    const sFrameSignals m = masterFilter->FrameSignalsGet();
    const sFrameSignals s = slaveFilter->FrameSignalsGet();
    CSyncCamera* const lead = SyncCameraGet(statsMaster_ < kDualCameras ? statsMaster_ : 0);
    if (lead != nullptr && signal == lead->FrameSignalsGet().frameStart) ApplySynchronizedZoom();
    sSyncCameraRecord& follower = records_[slave];
    if (signal == m.frameEnd) {
      if (slaveFilter->SensorGet() != nullptr && !slaveFilter->SensorStreamingGet()) {
        follower.firstSync = 0;
        follower.frameEndOrder = 0;
      }
      if (follower.frameEndOrder == 0 || follower.firstSync == 0) {
        follower.frameEndOrder = follower.frameEndOrder == 0 ? 1 : 0;
      } else {
        follower.frameEndOrder = 0;
        replaySlaveEnd = true;
      }
    } else if (signal == s.frameEnd && slaveFilter->CountedCaptureFramesGet() == 0) {
      if (follower.frameEndOrder == 0) {
        follower.frameEndOrder = 1;
        return 0;
      }
      follower.frameEndOrder = 0;
    } else if (signal == s.frameDone && follower.frameEndOrder == 1 &&
               slaveFilter->CountedCaptureFramesGet() == 0) {
      slaveDoneHeld_ = true;
      return 0;
    }
  }
  FrameEvents(signal);
  const int result = CImageCaptureWrapper::SignalProcessor(signal);
  if (replaySlaveEnd && slaveFilter != nullptr) {
    const sFrameSignals s = slaveFilter->FrameSignalsGet();
    (void)slaveFilter->CameraSignalProcessor(s.frameEnd);
    Post(records_[slave].slave, kSlaveEnd);
    if (slaveDoneHeld_) {
      (void)slaveFilter->CameraSignalProcessor(s.frameDone);
      slaveDoneHeld_ = false;
    }
    records_[slave].frameEndOrder = 0;
  }
  return result;
}

void CImageCaptureQ8DualPrime::FrameEvents(os::Semaphore signal) {
  for (size_t camera = 0; camera < kDualCameras; ++camera) {
    CSyncCamera* const filter = SyncCameraGet(camera);
    if (filter == nullptr) continue;
    const sFrameSignals frame = filter->FrameSignalsGet();
    const bool master = camera == masterCamera_;
    fsm::Machine* const machine = master ? master_ : records_[camera].slave;
    if (signal == frame.frameEnd) {
      if (!Idle(machine)) Post(machine, master ? kMasterFrameDone : kSlaveEnd);
      if (syncState_ != 0 && camera == statsMaster_) {
        for (size_t k = 0; k < kDualCameras; ++k) {
          if (CSyncCamera* const each = SyncCameraGet(k)) each->MetaSyncTagStamp();
        }
      }
    } else if (signal == frame.frameStart) {
      if (!Idle(machine)) Post(machine, master ? kMasterFrameStart : kSlaveStart);
    } else if (signal == frame.frameDoneTimeout && filter->CountedCaptureFramesGet() == 0) {
      VRN_ERROR("%s: SYNC \033[31m Frame done timeout!\033[0m frameCount = %d", NameOf(*filter),
                static_cast<int>(filter->FrameCountGet()));
      for (size_t k = 0; k < kDualCameras; ++k) {
        CSyncCamera* const each = SyncCameraGet(k);
        if (each != nullptr && (syncState_ != 0 || k == camera)) each->SensorEventLogDump();
      }
    }
  }
}

const char* CImageCaptureQ8DualPrime::NameOf(CSyncCamera& filter) {
  CICBase* const ic = filter.CaptureChannelGet();
  return ic != nullptr ? ic->FilterObjectGet()->NameGet() : "";
}

void CImageCaptureQ8DualPrime::BufferProcessor(size_t index, std::span<CBuffer*> buffers,
                                               std::span<std::byte> extra) {
  const size_t camera = CameraOfInput(index);
  const size_t pin = index % kCameraInputPins;
  if (camera >= kDualCameras) {
    CImageCaptureWrapper::BufferProcessor(index, buffers, extra);
    return;
  }
  if (pin == kPrincipalPins[0] || pin == kPrincipalPins[1]) {
    PrincipalPointTake(extra);
    ReleaseFrom(buffers);
    return;
  }
  if (pin == kFocusResultPin && !buffers.empty() && buffers[0] != nullptr) {
    const std::span<std::byte> data = buffers[0]->DataGet(0);
    const uint8_t flashDone = data.empty() ? 0 : std::to_integer<uint8_t>(data[0]);
    if (flashDone != 0) {
      for (size_t k = 0; k < kDualCameras; ++k) {
        CSyncCamera* const filter = SyncCameraGet(k);
        if (filter != nullptr && filter->SensorGet() != nullptr && filter->SensorStreamingGet()) {
          filter->SignalFlashAFDone(flashDone);
        }
      }
    }
  }
  if (pin == kAEResultPin && !buffers.empty() && AEResultTake(camera, buffers)) return;
  CImageCaptureWrapper::BufferProcessor(index, buffers, extra);
}

bool CImageCaptureQ8DualPrime::AEResultTake(size_t camera, std::span<CBuffer*> buffers) {
  sSyncCameraRecord& record = records_[camera];
  const AEResultView result = AEResultOf(buffers[0]);
  if (syncState_ == 0 && (!Idle(master_) || !Idle(record.slave)) && result.flags != 0) {
    // One buffer is held; an earlier one goes back to its pool rather than being lost.
    if (record.heldAE != nullptr) record.heldAE->Release();
    record.heldAE = buffers[0];
    ReleaseFrom(buffers.subspan(1));
    return true;
  }
  if (syncState_ != 0 && result.bracketing) {
    if (pendingBracketing_ != nullptr) pendingBracketing_->Release();
    pendingBracketing_ = buffers[0];
    captureFrames_ = result.captureFrames;
    ReleaseFrom(buffers.subspan(1));
    return true;
  }
  return false;
}

void CImageCaptureQ8DualPrime::PrincipalPointTake(std::span<const std::byte> extra) {
  if (distortion_ == nullptr || extra.size() < sizeof(PrincipalUpdate)) return;
  PrincipalUpdate update;
  std::memcpy(&update, extra.data(), sizeof(update));
  principal_ = {update.x, update.y, update.scale, update.index};
  distortion_->UpdatePrincipalOffsetAndPFLScale(
      static_cast<float>(update.x), static_cast<float>(update.y), static_cast<float>(update.scale),
      static_cast<uint16_t>(update.index & 0xFFFF));
}

}  // namespace q6isp::ic
