// A rear camera pair's group wrapper on the classic line: "ICWrapperDualPrime" (channels 0 and 1)
// and "ICWrapperDualPrimeNew" (4 and 5), made when boot argument 16 asks for the classic line.
// One camera is the timing master, the other its slave; while synchronised the wrapper decides on
// every master frame which camera's exposure drives both, matches the slave's exposure, frame
// length, white balance and focus to it, tags both cameras' frames with one sync tag and orders
// the slave's frame end after the master's. It also keeps the lens pair's distortion driver and
// answers the host's distortion queries.
//
// Files: installation, interfaces and the distortion calibration (CImageCaptureQ8DualPrime.cpp),
// host commands and properties (prime_commands.cpp), the machines and the per-frame step
// (prime_sync.cpp), the routing (prime_routing.cpp), the distortion queries
// (prime_distortion.cpp).
#pragma once

#include <array>

#include "q6isp/drivers/NVMParser/distortion_calibration.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/Q8/dual_sync.h"
#include "q6isp/filters/IC/Q8/exposure_matching.h"

class CAMSAFWrapper;
class CDistDrv;

namespace q6isp::ic {

class CImageCaptureQ8DualPrime final : public CImageCaptureWrapper<::CImageCaptureQ8DualPrime> {
 public:
  /// The camera filters have the priority kCameraPriority and are made by `maker`.
  CImageCaptureQ8DualPrime(const char* name, CObject* parent, int priority, size_t firstChannel,
                           size_t cameraCount, SyncCameraMaker maker);
  ~CImageCaptureQ8DualPrime() override;

  int Info() const override;
  void GetSensorHandles(CImageSensor** first, CImageSensor** second) override;
  CDistDrv* DistortionDriverGet() override { return distortion_; }
  bool SyncCaptureActiveGet(size_t camera) override;
  void AllChannelsReady() override;

  virtual void SelectSifInterface(size_t camera, uint32_t index);
  virtual void SelectMIPIInterface(size_t camera, uint32_t index);

  static constexpr int kIdle = 0, kSynced = 4, kSlaveWaitFirst = 6;
  static constexpr int kCameraPriority = 60;
  static const sCFSMElem MasterFSMDefinition[];
  static const sCFSMElem SlaveFSMDefinition[];

  // The distortion queries, codes 178 and 183.
  void GetDistortionInfo(size_t camera, sCICCmdDistortionInfo* info);
  void GetDistortionData(size_t camera, sCICCmdDistortionData* data);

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
  uint32_t LensOf(size_t camera) const;
  void CalibrationLoad(size_t camera);
  void AFDefaultsLoad();

  // Commands and properties.
  int PropertyWrite(size_t camera, uint32_t property, uint32_t value, int kind, size_t length,
                    size_t reply_capacity, void* arguments);
  int PropertyRead(uint32_t property, void* arguments, int kind, size_t length,
                   size_t reply_capacity);
  void SyncControl(uint32_t value);
  void ReevaluateStatsMaster();
  /// The configurator's statistics-master mode is on with channel 0 as its master.
  bool ConfiguratorCase() const;

  // The machines' actions.
  int FSMMasterHWSyncTrigger();
  int FSMMasterCaptureFrame();
  int FSMMasterSyncingRising();
  int FSMMasterSyncProcessFrame();
  int FSMMasterSyncExit();
  static int FSMSlaveHWSyncTrigger(void* record);
  static int FSMSlaveSyncProcessFrame(void* record);
  static int FSMSlaveSyncingRising(void* record);
  static int FSMSlaveFirstSyncingRising(void* record);
  static int FSMSlaveSyncExit(void* record);
  void StatsRolesSet();
  size_t AEMasterSet();
  uint32_t MasterSlaveSynchronousUpdate(size_t cam);
  void StoredUpdateEnqueue(size_t cam);
  void SlaveMatch(size_t cam);
  void AdjustSlaveExposure(size_t cam, sAEMetaData& slave);
  /// The master's frame length for this frame, in its own lines.
  void MasterFrameLengthSet(size_t cam);
  /// The pending request into `bracketRequest_`; false when its buffer is too short for one.
  bool BracketingRequestLoad();
  /// The master runs the pending request with frame lengths both sensors can take.
  void MasterBracketingRun(size_t cam);
  /// The slave's exposures of the pending request's steps, enqueued.
  void ProcessBracketingRequest(size_t cam);
  void MatchExposure(size_t cam, size_t slaveCamera, const sAEMetaData& master, sAEMetaData& slave,
                     float ratio, bool enqueue);
  /// Camera 1's sensor started in slave mode at the master's matched exposure.
  void SlaveStartup(size_t cam);
  /// The master/slave focus estimator from the tuning with the wrapper's line, its clock reset.
  void FocusEstimatorStart();
  void SyncExit(size_t camera);
  void Post(fsm::Machine* machine, int event);
  bool Idle(const fsm::Machine* machine) const;

  // Routing.
  void FrameEvents(os::Semaphore signal);
  bool AEResultTake(size_t camera, std::span<CBuffer*> buffers);
  void PrincipalPointTake(std::span<const std::byte> extra);
  static const char* NameOf(CSyncCamera& filter);

  const SyncCameraMaker maker_;
  std::array<cameraInterface, kDualCameras> interfaces_{};
  uint32_t masterCamera_ = 0;
  uint32_t statsMaster_ = 0;
  int32_t startupCountdown_ = 0;
  uint64_t captureFrames_ = 0;
  float exposureRatio_ = 2.8286F;
  float maxExposureRatio_ = 1.0F;
  uint8_t ratioOverride_ = 0;
  uint32_t lastSifrSkip_ = 0;
  fsm::Machine* master_ = nullptr;  ///< "MASTER".
  std::array<sSyncCameraRecord, kDualCameras> records_{};
  std::array<sAEMetaDataExt, kDualCameras> scratch_{};  ///< A bracket step's S and T.
  sAEMetaDataExt bracketRequest_{};
  sAEMetaData startupAE_{};  ///< The slave's first exposure, at its start in slave mode.  ///< The
                             ///< pending request, as the master's step reads it.
  CDistDrv* distortion_ = nullptr;
  // Scratch records of the distortion calibration and queries.
  sDistortionCalData calibration_{};
  sExtBaseCalData extrinsic_{};
  struct PrincipalPoint {
    double x;
    double y;
    double scale;
    int64_t index;
  } principal_{};
  float afDefaultOffset_ = -4.2F;
  float afDefaultSlope_ = 2.72F;
  float afElapsed_ = 0.0F;  ///< s.
  uint64_t afStart_ = 0;
  CAMSAFWrapper* afEstimator_ = nullptr;  ///< "AMSAFDrv".
  bool slaveDoneHeld_ = false;  ///< The slave's frame done waits for the master's frame end.
};

}  // namespace q6isp::ic
