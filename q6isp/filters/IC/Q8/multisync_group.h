// The rear group's roles and synchronisation: which camera's sensor drives the others' frame sync
// (the hardware-sync master), which camera's exposure leads (the master, and a requested master
// that takes over at a frame boundary), which camera's white balance leads (the statistics
// master), the slaves' frame dividers, the host's master/slave parameter sets, and turning the
// hardware synchronisation on and off with the "MASTER" machine's actions.
//
// Settings, state and steps over the group's cameras as CMultiSyncMember shows them; the wrapper
// runs every step in its one task, so nothing here locks. Camera numbers are camera indices 0 to
// 3 (wide, tele, superwide, depth on channels 0, 1, 4, 5).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/filters/IC/CImageCaptureMultiCamWrapper.h"
#include "q6isp/filters/IC/Q8/multisync_records.h"
#include "q6isp/filters/IC/core_sync_state.h"

class CBuffer;

namespace q6isp::ic {

/// The group's properties (capture command 89 and 90).
namespace multisync_property {
inline constexpr uint32_t kSifSelect = 0x508;
inline constexpr uint32_t kSlaveDivider = 0x509;
inline constexpr uint32_t kSyncControl = 0x533;
inline constexpr uint32_t kExposureRatio = 0x534;  ///< Value / 256.
inline constexpr uint32_t kHwSyncMaster = 0x535;
inline constexpr uint32_t kMaster = 0x536;
inline constexpr uint32_t kSplitRatio = 0x538;  ///< Value / 256; deprecated.
inline constexpr uint32_t kManualExposureFlag = 0x544;
inline constexpr uint32_t kStatsMasterChannel = 0x545;
inline constexpr uint32_t kFullRateMask = 0x5A6;
}  // namespace multisync_property

/// Property 0x533's values.
namespace multisync_control {
inline constexpr uint32_t kCaptureRequest = 1;
inline constexpr uint32_t kOff = 2;
inline constexpr uint32_t kOn = 3;
}  // namespace multisync_control

/// The synchronised-mode word: 0 free running, 1 synchronised, 3 a synchronised capture asked.
namespace multisync_mode {
inline constexpr uint32_t kFree = 0;
inline constexpr uint32_t kSynchronised = 1;
inline constexpr uint32_t kCapture = 3;
}  // namespace multisync_mode

/// The "MASTER" machine.
namespace multisync_event {
inline constexpr int kCaptureFrame = 0;
inline constexpr int kExit = 1;
inline constexpr int kHwSyncTrigger = 2;
}  // namespace multisync_event
namespace multisync_state {
inline constexpr int kIdle = 0;
inline constexpr int kSynchronised = 1;
}  // namespace multisync_state

/// A core filter's stop states that the group looks at.
namespace stop_state {
inline constexpr uint8_t kRequested = 3;
inline constexpr uint8_t kStopped = 4;
}  // namespace stop_state

/// The group's record of one camera.
struct sCameraSyncRecord {
  uint64_t word = 0;
  uint32_t camera = 0;
  void* wrapper = nullptr;
  uint64_t lastRvTime = 0;        ///< The camera's last RV sync, ISP time code.
  uint64_t predictedRvTime = 0;   ///< Twice the last less the one before.
  uint8_t syncCapture = 0;        ///< What SyncCaptureActiveGet answers.
  uint8_t captureRequest = 0;     ///< Recorded only.
  CBuffer* heldBuffer = nullptr;  ///< Goes back to the core filter when synchronisation ends.
  uint8_t work[16] = {};          ///< Zeroed at every capture start.
  // The synchronised frame's flags.
  uint8_t dmaDoneSeen = 0;
  uint8_t frameInFlight = 0;
  uint8_t fvArrived = 0;
  uint8_t captureStarted = 0;
  uint8_t skipCountdownActive = 0;
  uint32_t skipCountdown = 0;
  uint8_t issueGoPending = 0;

  /// The capture start's reset: times, flags and work area; capture started.
  void CaptureStartReset();
  /// An RV sync at `time`: the time words advance and the frame is in flight.
  void RvSyncAdvance(uint64_t time);
};

/// What the group reads and drives of one camera's core filter.
class CMultiSyncMember {
 public:
  [[nodiscard]] virtual bool HasSensor() const = 0;
  /// The sensor streams on its own (not set while it waits as a sync slave).
  [[nodiscard]] virtual bool SensorStreaming() const = 0;
  /// The core filter streams.
  [[nodiscard]] virtual bool FilterStreaming() const = 0;
  /// The camera's frame-start stamp is nonzero.
  [[nodiscard]] virtual bool DeliveredFrames() const = 0;
  [[nodiscard]] virtual uint8_t StopStateGet() const = 0;
  [[nodiscard]] virtual bool RawReplayActive() const = 0;
  virtual void SensorSyncModeSet(eImageSensorMultiSync mode) = 0;
  virtual sCoreSyncState& SyncStateGet() = 0;
  /// Hands a held exposure buffer back to the core filter (input port 0, one buffer).
  virtual void HeldBufferReturn(CBuffer* buffer) = 0;

 protected:
  ~CMultiSyncMember() = default;
};

/// What the group asks of its wrapper and of the system configurator.
class CMultiSyncHost {
 public:
  virtual void MachinePost(int event) = 0;
  [[nodiscard]] virtual bool StatsMasterModeOn() const = 0;
  /// The configurator's statistics master channel (StatsMasterGet).
  [[nodiscard]] virtual uint32_t StatsMasterChannelGet() const = 0;
  /// The configurator's master channel of `channel` (MasterChannelGet).
  [[nodiscard]] virtual uint32_t MasterChannelGet(uint32_t channel) const = 0;
  [[nodiscard]] virtual int DebugLevelGet() const = 0;

 protected:
  ~CMultiSyncHost() = default;
};

class CMultiSyncGroup {
 public:
  /// What a property write did: the group took it, or it goes on to the camera's core filter.
  enum class Property : uint8_t { kTaken, kRoute };

  /// `syncMode` and `frameCounter` are the wrapper's words.
  CMultiSyncGroup(CMultiSyncHost& host, uint32_t& syncMode, uint32_t& frameCounter);

  void MemberSet(size_t camera, CMultiSyncMember* member) { members_[camera] = member; }
  [[nodiscard]] CMultiSyncMember* MemberGet(size_t camera) const { return members_[camera]; }
  sCameraSyncRecord& RecordGet(size_t camera) { return records_[camera]; }

  /// A write of one of the properties above (0x508 and 0x544 need the wrapper: kRoute). The value
  /// is written back where the property answers one (0x509's 0 stands for 3).
  Property PropertyWrite(size_t camera, uint32_t property, Le<uint32_t>& value);
  /// 0x533 and 0x536; false for the others (routed).
  bool PropertyRead(uint32_t property, uint32_t* value) const;
  /// MasterSlaveParamsSet; -1 for a slave count above three or a channel outside the group.
  int MasterSlaveParamsSet(const sCICMasterSlaveArguments& arguments);

  void SyncOn();
  void SyncOff();
  void SyncCaptureRequest();
  /// The frame boundary's role update: pending switch, masters, dividers, parameter records.
  void MasterSlaveSwitch();
  /// At the end of a synchronised frame a pending switch takes effect.
  void SwitchComplete();

  // The "MASTER" machine's actions.
  int FSMMultiSyncHWSyncTrigger();
  int FSMMultiSyncCaptureFrame();
  int FSMMultiSyncExit();

  /// Capture start and stop of a camera; CaptureStop answers whether no camera captures any more
  /// (the group is then back to free running).
  void CaptureStart(size_t camera);
  bool CaptureStop(size_t camera);

  [[nodiscard]] uint32_t HwSyncMasterGet() const { return hwSyncMaster_; }
  [[nodiscard]] uint32_t MasterGet() const { return master_; }
  [[nodiscard]] uint32_t RequestedMasterGet() const { return requestedMaster_; }
  [[nodiscard]] uint32_t StatsMasterGet() const { return statsMaster_; }
  [[nodiscard]] bool SwitchPending() const { return switchPending_ != 0; }
  /// A pending switch that concerns `camera` (it is the master or the requested master).
  [[nodiscard]] bool SwitchConcerns(size_t camera) const;
  [[nodiscard]] uint32_t SyncModeGet() const { return syncMode_; }
  [[nodiscard]] uint32_t& GoCount() { return goCount_; }
  [[nodiscard]] uint32_t FullRateMaskGet() const { return fullRateMask_; }
  [[nodiscard]] bool CaptureNowRequested() const { return captureNow_ != 0; }
  void CaptureNowRequest() { captureNow_ = 1; }
  [[nodiscard]] float ExposureRatioGet(size_t camera) const { return exposureRatio_[camera]; }
  [[nodiscard]] float SplitRatioGet() const { return splitRatio_; }
  [[nodiscard]] const sMasterSlaveParams& ParamsGet(size_t camera) const { return params_[camera]; }
  [[nodiscard]] uint16_t GroupFrameRateGet() const { return groupFrameRate_; }
  /// A camera's configuration rate: the group takes the smallest set since the last stop.
  void GroupFrameRateTake(uint16_t rate);

 private:
  [[nodiscard]] bool HasSensor(size_t camera) const;
  [[nodiscard]] bool SensorStreaming(size_t camera) const;
  /// The master asked for: at once when its sensor does not stream, else at a frame boundary.
  void MasterRequest(size_t camera);
  /// The statistics master after a master request: the configurator's in its mode, else `other`.
  void StatsMasterChoose(size_t other);
  void LeaveSync(size_t camera);
  void LogInvalidChannel(int64_t channel) const;

  CMultiSyncHost& host_;
  uint32_t& syncMode_;
  uint32_t& frameCounter_;
  std::array<CMultiSyncMember*, kRearCameras> members_{};
  std::array<sCameraSyncRecord, kRearCameras> records_{};
  std::array<sMasterSlaveParams, kRearCameras> params_{};
  std::array<float, kRearCameras> exposureRatio_{1.0F, 1.0F, 1.0F, 1.0F};
  uint32_t hwSyncMaster_ = 0;
  uint32_t master_ = 0;
  uint32_t requestedMaster_ = 0;
  uint32_t statsMaster_ = 0;
  uint8_t switchPending_ = 0;
  uint32_t goCount_ = 0;
  uint32_t fullRateMask_ = 0;
  uint64_t captureNow_ = 0;  ///< Recorded only.
  float splitRatio_ = 1.0F;
  uint16_t groupFrameRate_ = 0;  ///< 8.8 frames a second; 0 until a configuration is set.
};

}  // namespace q6isp::ic
