// The rear cameras' group wrapper of the core line, "ICWrapperMultiSyncCams": wide, tele,
// superwide and depth (channels 0, 1, 4, 5), each a core capture filter without a task of its
// own, all served by this wrapper's one task. It can run the sensors hardware-synchronised: one
// camera's sensor drives the others' frame sync, one camera's exposure leads and the slaves
// follow it, a slave may run at a fraction of the master's rate, and every frame event of the
// group is processed in master-then-slave order.
//
// Files: construction, installation and interfaces (CImageCaptureQ8MultiSyncCams.cpp), the group's
// commands and properties (multisync_commands.cpp), the frame events (multisync_signals.cpp); the
// roles, dividers and parameter sets are CMultiSyncGroup's (multisync_group.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/CImageCaptureMultiCamWrapper.h"
#include "q6isp/filters/IC/Q8/multisync_group.h"
#include "vrn/core/CFSM.h"

class CDistMultiDrv;
class CImageCaptureCore;
class CImageSensor;

namespace q6isp::ic {

class CImageCaptureQ8MultiSyncCams final : public CImageCaptureMultiCamWrapper,
                                           private CMultiSyncHost {
 public:
  /// The core filters' task priority (they run in this wrapper's task).
  static constexpr int kCameraPriority = 60;
  static const sCFSMElem MultiSyncFSMDefinition[];

  CImageCaptureQ8MultiSyncCams(const char* name, CObject* parent, int priority, size_t baseChannel,
                               size_t cameraCount);
  ~CImageCaptureQ8MultiSyncCams() override;

  int Info() const override;
  int ChannelReset(size_t channel) override;
  CDistMultiDrv* DistMultiDrvGet() override { return distMulti_; }
  bool SyncCaptureActiveGet(size_t camera) override;

  /// Replaces a camera's sensor interface (SIF 0 to 4; none for others).
  void SelectSifInterface(size_t camera, uint32_t sif);
  /// Replaces a camera's MIPI receiver (receiver 0; none for others).
  void SelectMIPIInterface(size_t camera, uint32_t mipi);

  CMultiSyncGroup& GroupGet() { return group_; }
  /// The group's frame rate, 8.8 frames a second (the smallest configured since the last stop).
  uint16_t GroupFrameRateGet() const { return group_.GroupFrameRateGet(); }

 protected:
  void InstallDevices() override;
  void ChannelStarted(size_t camera) override;
  void ChannelStopped(size_t camera) override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  int SignalProcessor(os::Semaphore signal) override;

 private:
  /// One camera's core filter as the group's roles see it.
  class Member final : public CMultiSyncMember {
   public:
    void Bind(CImageCaptureCore* core) { core_ = core; }
    [[nodiscard]] bool HasSensor() const override;
    [[nodiscard]] bool SensorStreaming() const override;
    [[nodiscard]] bool FilterStreaming() const override;
    [[nodiscard]] bool DeliveredFrames() const override;
    [[nodiscard]] uint8_t StopStateGet() const override;
    [[nodiscard]] bool RawReplayActive() const override;
    void SensorSyncModeSet(eImageSensorMultiSync mode) override;
    sCoreSyncState& SyncStateGet() override;
    void HeldBufferReturn(CBuffer* buffer) override;

   private:
    CImageCaptureCore* core_ = nullptr;
  };

  // CMultiSyncHost.
  void MachinePost(int event) override;
  [[nodiscard]] bool StatsMasterModeOn() const override;
  [[nodiscard]] uint32_t StatsMasterChannelGet() const override;
  [[nodiscard]] uint32_t MasterChannelGet(uint32_t channel) const override;
  [[nodiscard]] int DebugLevelGet() const override { return DbgLevelGet(); }

  // The "MASTER" machine's actions.
  int FSMMultiSyncHWSyncTrigger() { return group_.FSMMultiSyncHWSyncTrigger(); }
  int FSMMultiSyncCaptureFrame() { return group_.FSMMultiSyncCaptureFrame(); }
  int FSMMultiSyncExit() { return group_.FSMMultiSyncExit(); }

  // Commands (multisync_commands.cpp).
  int PropertyWrite(size_t camera, int kind, size_t length, size_t replyCapacity, void* arguments);
  int PropertyRead(int kind, size_t length, size_t replyCapacity, void* arguments);
  int CaptureStart(size_t camera, int kind, size_t length, size_t replyCapacity, void* arguments);
  int CaptureStop(size_t camera, int kind, size_t length, size_t replyCapacity, void* arguments);
  int ConfigurationSet(size_t camera, int kind, size_t length, size_t replyCapacity,
                       void* arguments);
  int CaptureNow(uint64_t channelWord, int kind, size_t length, size_t replyCapacity,
                 void* arguments);
  void LogInvalidChannel(int64_t channel) const;

  // Frame events (multisync_signals.cpp).
  int SignalFree(os::Semaphore signal);
  /// The frame-sync word of every camera: the frame counter while it streams, else 0.
  void FrameSyncWordsSet(uint32_t word);
  void SessionEntryRefresh(size_t camera);
  void FrameDoneTimeoutReport(size_t camera, bool synchronised);
  /// Applies the camera's due exposure set and its sensor parameters at its RV sync.
  void CameraUpdate(size_t camera);
  int SignalSynchronised(os::Semaphore signal);
  int RvSync(size_t camera, os::Semaphore signal);
  int MasterFvSync(os::Semaphore signal);
  int SlaveFvSync(size_t slave, os::Semaphore signal);
  /// A streaming slave at the master's frame end.
  void SlaveAtMasterFv(size_t slave);
  int DmaDone(size_t camera, os::Semaphore signal);
  int SourceDone(size_t camera, os::Semaphore signal);
  /// The end of a synchronised frame: its mask cleared, a pending master switch taken.
  void validateForFDTO();
  /// The master's sensor exists but has delivered no frame yet.
  [[nodiscard]] bool MasterWaits() const;
  /// Whether the slave runs this frame or skips it on its divider's countdown.
  void SkipDecision(size_t slave);
  /// The slave's frame takes the master's applied settings and channel mask.
  void MasterSettingsTake(size_t slave);
  void FrameEndProcess(size_t camera, os::Semaphore signal);
  /// A bracket or capture of the master makes the full-rate slaves run every frame.
  [[nodiscard]] bool FullRateForced() const;
  /// Every streaming camera's frame-sync word for the synchronised frame; the go count restarts.
  void SyncWordsTag();

  // Result distribution and slave exposure (multisync_results.cpp).
  void BufferProcessor(size_t index, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  void MultiAeControl(size_t camera, size_t size, q6isp::sAEMetaDataExt* result);
  void MasterSlaveSynchronousUpdate();
  /// A focus result's flash byte: every streaming camera's flash sequence hears of it.
  void FocusResultSignal(const CBuffer& result);
  /// A white-balance result: flash done for the master channel, the gains for the slaves.
  void WhiteBalanceResultDistribute(size_t camera, const CBuffer& result);
  void PrincipalPointUpdate(size_t camera, std::span<std::byte> extra);
  /// The slave result `update` from the hardware-sync master's applied settings at `ratio`.
  void SlaveExposureMatch(size_t clock, size_t slave, const q6isp::sAEMetaData& applied,
                          q6isp::sAEMetaData& update, float ratio);

  CImageCaptureCore* Core(size_t camera) const { return CoreFilterGet(camera); }
  CImageSensor* SensorOf(size_t camera) const;

  // Lens distortion (multisync_distortion.cpp).
  /// The camera's first lens pair, as lens 1 then lens 0; none (0x7FFFFFFF) without one.
  uint32_t LensPairOf(size_t camera) const;
  /// The camera's calibration and, once both of a pair's cameras run, the pair's extrinsics.
  void DistortionCalibrate(size_t camera);
  void GetDistortionInfo(size_t camera, sCICCmdDistortionInfo* info);
  void GetDistortionData(size_t camera, sCICCmdDistortionData* data);

  std::array<Member, kRearCameras> members_{};
  CMultiSyncGroup group_{*this, syncState_, syncFrameCount_};
  fsm::Machine* machine_ = nullptr;  ///< "MASTER".
  std::array<cameraInterface, kRearCameras> interfaces_{};
  CDistMultiDrv* distMulti_ = nullptr;
  uint32_t lensPair_ = 0x7FFFFFFF;  ///< The last paired-crop lens pair; none.
  /// The last principal-point update of pins 9 and 10.
  struct {
    double offsetX = 0;
    double offsetY = 0;
    double scale = 0;
    uint16_t tag = 0;
  } principal_;
};

}  // namespace q6isp::ic
