// The front camera pair's group wrapper "ICWrapperDualFront" (channels 2 and 3): two infrared
// cameras of which camera 0 always leads auto-exposure. On request the sensors run
// hardware-synchronised: on each synchronised master frame the slave's own held update is
// re-flagged (in sync state 1 with a frame length matched to the master's) and sent through the
// slave filter's repeating-infrared path. The wrapper watches the order of the two frame ends,
// keeps each camera's session entry, and in sync state 2 lets the slave keep its own mode's rate.
//
// Files: installation and interfaces (CImageCaptureQ8DualFront.cpp), host commands and properties
// (front_commands.cpp), the machines and the per-frame update (front_sync.cpp), the signal and
// buffer routing with the session entries (front_routing.cpp).
#pragma once

#include <array>

#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/Q8/dual_sync.h"

struct _clkblk;

namespace q6isp::ic {

class CImageCaptureQ8DualFront final : public CImageCaptureWrapper<::CImageCaptureQ8DualFront> {
 public:
  /// The camera filters have the priority kCameraPriority and are made by `maker`.
  CImageCaptureQ8DualFront(const char* name, CObject* parent, int priority, size_t firstChannel,
                           size_t cameraCount, SyncCameraMaker maker);
  ~CImageCaptureQ8DualFront() override;

  int Info() const override;
  int ChannelReset(size_t channel) override;
  bool SyncCaptureActiveGet(size_t camera) override;
  /// With a sync state, posts the trigger to the master and the other camera's machine.
  void TriggerSyncStart();

  virtual void SelectSifInterface(size_t camera, uint32_t index);
  virtual void SelectMIPIInterface(size_t camera, uint32_t index);

  // The machines' states.
  static constexpr int kIdle = 0, kWaitSlave = 1, kSynced = 4, kMasterDoneFirst = 5,
                       kSlaveAhead = 6, kOutOfSync = 7;
  static constexpr int kSlaveWaitFirst = 6, kSlaveEndSeen = 7, kSlaveMasterDone = 8,
                       kSlaveError = 9;
  static const sCFSMElem MasterFSMDefinition[];
  static const sCFSMElem SlaveFSMDefinition[];
  static constexpr int kCameraPriority = 60;

  uint32_t StatsMasterGet() const { return statsMaster_; }
  uint32_t ClockMasterGet() const { return clockMaster_; }

 protected:
  void InstallDevices() override;
  int CmdProcessor(int kind, size_t length, size_t reply_capacity, void* arguments) override;
  void BufferProcessor(size_t index, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  int SignalProcessor(os::Semaphore signal) override;

 private:
  CSyncCamera* SyncCameraGet(size_t camera) const {
    return static_cast<CSyncCamera*>(CameraGet(camera));
  }
  bool HasSensor(size_t camera) const;
  bool Streams(size_t camera) const;

  // Commands and properties (front_commands.cpp).
  int PropertyWrite(size_t camera, uint32_t property, uint32_t value, int kind, size_t length,
                    size_t reply_capacity, void* arguments);
  int PropertyRead(size_t camera, uint32_t property, void* arguments, int kind, size_t length,
                   size_t reply_capacity);
  void SifSelect(size_t camera, uint32_t index);
  void SyncControl(uint32_t value);
  void SyncStop(bool clearState);
  void AFSkipPeriodsSet();
  int GroupCommand(int kind, const void* arguments);

  // The machines' actions and the per-frame update (front_sync.cpp).
  int FSMMasterHWSyncTrigger();
  int FSMMasterCaptureFrame();
  int FSMMasterSyncProcessFrame();
  int FSMMasterSyncingRising();
  int FSMMasterSyncExit();
  int FSMMasterErrHandleRestart();
  static int FSMSlaveHWSyncTrigger(void* record);
  static int FSMSlaveSyncProcessFrame(void* record);
  static int FSMSlaveSyncingRising(void* record);
  static int FSMSlaveFirstSyncingRising(void* record);
  static int FSMSlaveSyncExit(void* record);
  static int FSMSlaveErrorHandling(void* record);
  void RolesSet();
  void SyncTagSet(uint32_t r);
  void MasterCounterStep();
  uint32_t MasterSlaveSynchronousUpdate(size_t cam);
  void SlaveStartup(size_t cam, size_t slave);
  void SlaveUpdate(size_t cam, size_t slave);
  static uint32_t MatchedFrameLength(CSyncCamera& lead, CSyncCamera& follower);
  void SyncExit(size_t camera);
  void WatchdogStart(uint32_t frameRate);
  void Post(fsm::Machine* machine, int event);
  bool Idle(const fsm::Machine* machine) const;

  // Routing (front_routing.cpp).
  void FrameStartEvents(size_t camera);
  int RouteFreeRunning(os::Semaphore signal, size_t camera, const sFrameSignals& frame);
  int RouteSynced(os::Semaphore signal, size_t camera, const sFrameSignals& frame);
  void SessionEntryRefresh(size_t camera, bool synced);
  void FrameDoneStamp();
  static const char* NameOf(CSyncCamera& filter);

  const SyncCameraMaker maker_;
  std::array<cameraInterface, kDualCameras> interfaces_{};
  uint32_t clockMaster_ = 0;
  uint32_t statsMaster_ = 0;
  uint32_t slaveCamera_ = 1;
  uint32_t masterCamera_ = 0;
  int32_t startupCountdown_ = 0;
  uint64_t captureFrames_ = 0;
  float exposureRatio_ = 2.8286F;
  float maxExposureRatio_ = 1.0F;
  uint8_t ratioOverride_ = 0;
  fsm::Machine* master_ = nullptr;  ///< "MASTER".
  os::Semaphore watchdogSemaphore_ = 0;
  _clkblk* watchdogTimer_ = nullptr;
  std::array<sSyncCameraRecord, kDualCameras> records_{};
  sAEMetaDataIR scratchIR_{};
  sAEMetaDataExt scratchExt_{};
};

}  // namespace q6isp::ic
