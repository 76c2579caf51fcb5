// The core line's camera-group wrapper base: one task for the core capture filters of the rear
// group (wide, tele, superwide, depth on channels 0, 1, 4, 5). It is the group wrapper of the
// classic line (CImageCaptureWrapper.h: the four-slot tables, the task that waits on every
// camera's events, the routing of commands, pipe messages and signals, the asynchronous start,
// the synchronised zoom and the session status) with the core line's numbering: commands,
// bindings and waits name a camera by its host channel, which the fixed table below turns into
// the camera index.
//
// Invariants: camera c's input pins are 12 c to 12 c + 11 of the wrapper's inputs; a channel
// without a camera index (2, 3, above 5) reaches no core filter: its command, binding or wait is
// refused with an error. Everything runs in the wrapper's task except the graph's calls, which
// post to it and wait.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/filters/IC/CImageCaptureWrapper.h"
#include "q6isp/wire/multicam_session_status.h"

class CImageCaptureCore;

namespace q6isp::ic {

/// The rear cameras: camera index i runs on channel kRearCameraChannels[i].
inline constexpr size_t kRearCameras = 4;
inline constexpr std::array<size_t, kRearCameras> kRearCameraChannels = {0, 1, 4, 5};
/// A channel without a camera index.
inline constexpr int kNoCamera = -1;

/// The camera index of a rear channel (0, 1, 4, 5 give 0 to 3), else kNoCamera.
constexpr int RearCameraOf(uint64_t channel) {
  for (size_t i = 0; i < kRearCameras; ++i) {
    if (kRearCameraChannels[i] == channel) return static_cast<int>(i);
  }
  return kNoCamera;
}
static_assert(RearCameraOf(4) == 2 && RearCameraOf(2) == kNoCamera && RearCameraOf(6) == kNoCamera);

/// The session-status entry of a camera and the host's record (28 and 180 bytes, asserted in
/// q6isp/wire/multicam_session_status.h).
using sMultiCamSessionEntry = wire::sMultiCamSessionEntry;

class CImageCaptureMultiCamWrapper : public CImageCaptureWrapper<::CImageCaptureQ8MultiSyncCams> {
 public:
  /// `baseChannel` is added to a camera's channel for the connectivity look-ups (0 for the rear
  /// group); `cameraCount` 1 to 4.
  CImageCaptureMultiCamWrapper(const char* name, CObject* parent, int priority, size_t baseChannel,
                               size_t cameraCount);
  ~CImageCaptureMultiCamWrapper() override;

  /// The RCAM id of a channel: 0 wide, 1 tele, 2 superwide, 3 depth; -1 for the front channels
  /// and channels above 5.
  static int MapToRCAMId(size_t channel) { return RearCameraOf(channel); }

  /// The core filter of a camera index; null when none is installed.
  CImageCaptureCore* CoreFilterGet(size_t camera) const {
    return camera < kRearCameras ? cores_[camera] : nullptr;
  }
  size_t BaseChannelGet() const { return baseChannel_; }
  uint32_t SyncFrameMaskGet() const { return syncFrameMask_; }
  void SyncFrameMaskSet(uint32_t mask) { syncFrameMask_ = mask; }
  uint32_t SyncModeGet() const { return syncState_; }
  uint32_t FrameCounterGet() const { return syncFrameCount_; }

 protected:
  /// Installs a camera's core filter (owned by the base's table from then on).
  void CoreFilterSet(size_t camera, CImageCaptureCore* filter);

  size_t CameraOfChannel(uint64_t word) const override;
  size_t ChannelOfCamera(size_t camera) const override;
  /// The error of a command, binding or wait for a channel without a camera of this group.
  void Refused(const char* what, uint64_t word) override;

 private:
  const size_t baseChannel_;
  uint32_t syncFrameMask_ = 0;  ///< One bit a camera index.
  std::array<CImageCaptureCore*, kRearCameras> cores_{};
};

}  // namespace q6isp::ic
