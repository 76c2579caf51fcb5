// What the two dual wrappers (rear pair, front pair) share: the camera filter's face for
// hardware-synchronised streaming, the per-camera sync record, the sync properties and the
// master/slave machines' events. A camera's "slave" is the camera of the other record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/arithmetic.h"
#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/filters/IC/CImageCaptureWrapper.h"
#include "q6isp/filters/IC/group_sync.h"
#include "vrn/core/CFSM.h"

class CBuffer;
class CImageSensor;

namespace q6isp {
struct sAEMetaData;
struct sAEMetaDataExt;
struct EITUpdateParams;
}  // namespace q6isp

namespace q6isp::ic {

inline constexpr size_t kDualCameras = 2;

/// The sync properties that the dual wrappers take before their camera filter does.
namespace sync_property {
inline constexpr uint32_t kSifSelect = 0x508;
inline constexpr uint32_t kFillerCount = 0x509;
inline constexpr uint32_t kSyncControl = 0x533;
inline constexpr uint32_t kExposureRatio = 0x534;  ///< Value / 256.
inline constexpr uint32_t kClockMaster = 0x535;
inline constexpr uint32_t kStatsMaster = 0x536;
inline constexpr uint32_t kMaxExposureRatio = 0x538;  ///< Value / 256.
inline constexpr uint32_t kGainCap = 0x53A;
inline constexpr uint32_t kExposureCap = 0x53B;
inline constexpr uint32_t kRatioOverride = 0x53D;
inline constexpr uint32_t kConsumed = 0x545;
}  // namespace sync_property

/// Property 0x533's values.
namespace sync_control {
inline constexpr uint32_t kCapture = 1;
inline constexpr uint32_t kStop = 2;
inline constexpr uint32_t kStart = 3;
inline constexpr uint32_t kStartOwnRate = 4;  ///< The front pair's sync state 2.
}  // namespace sync_control

/// The capture codes the dual wrappers look at.
namespace sync_code {
inline constexpr int kConfigurationSet = 4;
inline constexpr int kCaptureStart = 7;
inline constexpr int kCaptureStop = 9;
inline constexpr int kPropertyWrite = 89;
inline constexpr int kPropertyRead = 90;
inline constexpr int kCaptureNow = 154;
inline constexpr int kDistortionInfoGet = 178;
inline constexpr int kDistortionDataGet = 183;
}  // namespace sync_code

/// The machines' events.
namespace sync_event {
inline constexpr int kCaptureFrame = 0;
inline constexpr int kMasterFrameDone = 2;  ///< The rear pair: master frame end.
inline constexpr int kMasterFrameStart = 3;
inline constexpr int kSlaveFrameEndEarly = 6;
inline constexpr int kSlaveFrameEnd = 7;
inline constexpr int kMasterFrameEndFree = 8;
inline constexpr int kSlaveFirstFrameStart = 9;
inline constexpr int kSlaveLost = 10;
inline constexpr int kSlaveEnd = 12;
inline constexpr int kSlaveStart = 13;
inline constexpr int kResync = 15;
inline constexpr int kSlaveMasterDone = 16;
inline constexpr int kSlaveMasterDoneInStep = 17;
inline constexpr int kSlaveEndFree = 18;
inline constexpr int kMasterExit = 19;
inline constexpr int kSlaveExit = 20;
inline constexpr int kHwSyncTrigger = 21;
}  // namespace sync_event

/// A camera filter's four frame signals.
struct sFrameSignals {
  os::Semaphore frameStart;
  os::Semaphore frameEnd;
  os::Semaphore frameDone;
  os::Semaphore frameDoneTimeout;
};

/// The camera filter of a dual wrapper.
class CSyncCamera : public CWrappedCamera {
 public:
  virtual CImageSensor* SensorGet() const = 0;
  virtual bool SensorStreamingGet() = 0;
  virtual int SensorDiscover() = 0;
  virtual void SifIndexSet(uint32_t index) = 0;
  virtual int CameraChannelReset() = 0;
  virtual sGroupSyncFields& SyncFieldsGet() = 0;
  /// The update held while the pair is synchronised.
  virtual sAEMetaData& StoredAEGet() = 0;
  virtual uint16_t StreamingFrameRateGet() const = 0;  ///< 8.8 frames a second.
  virtual uint32_t ConfigIndexGet() const = 0;
  virtual uint32_t SensorFrameLengthGet() = 0;  ///< Lines.
  /// The sensor size of the configuration set last.
  virtual void ConfiguredSensorSizeGet(uint16_t* width, uint16_t* height) const = 0;
  virtual int64_t FrameCountGet() const = 0;
  /// Non-zero during a counted capture.
  virtual uint64_t CountedCaptureFramesGet() const = 0;
  virtual sFrameSignals FrameSignalsGet() const = 0;
  virtual void SensorEventLogDump() = 0;
  virtual int StartStreamingSlaveVUpdate(uint32_t frameRate) = 0;
  virtual int StartStreamingSlave(uint32_t frameLength, uint32_t exposure, uint32_t gain) = 0;
  virtual int AEUpdateSplitAndEnque(sAEMetaData* record, bool force) = 0;
  /// The repeating-infrared path with the held record.
  virtual int AEUpdateRepeatingIRVsize(sAEMetaData* record) = 0;
  /// The classic filter's own adjustment of an update to its sensor, and of its gains.
  virtual void AdjustExposure(sAEMetaData* record, bool compensateGain) = 0;
  virtual void AdjustAEGains(sAEMetaData* record) = 0;
  /// The working metadata's exposure part: what the camera applies now.
  virtual sAEMetaData WorkingExposureGet() const = 0;
  /// Properties 0x53B (µs) and 0x53A (8.8); 0 means none.
  virtual uint32_t ExposureCapGet() const = 0;
  virtual uint32_t GainCapGet() const = 0;
  /// The held record's SIFR skip value.
  virtual uint32_t StoredSifrSkipGet() = 0;
  virtual void StoredSifrSkipSet(uint32_t skip) = 0;
  /// The working metadata's SIFR skip value: what the sensor was last told.
  virtual void WorkingSifrSkipSet(uint32_t skip) = 0;
  /// The held record's infrared-mode word.
  virtual void StoredIRModeSet(uint16_t mode) = 0;
  /// The current frame's record takes the sync tag.
  virtual void MetaSyncTagStamp() = 0;
  virtual void OutOfSyncErrorRecoverStart() = 0;
  virtual void SignalFlashAFDone(uint32_t value) = 0;
  /// The exposure filter's bracketing request, run by the classic exposure control.
  virtual int AeControlRequest(CBuffer* request) = 0;
  /// `result` filled from a bracket step as the filter's own schedule fills it.
  virtual void EitParamsGet(sAEMetaDataExt* result, const EITUpdateParams& step) = 0;
};

/// Makes a dual wrapper's camera filter: (name, wrapper, priority, host channel, SIF index).
using SyncCameraMaker = CSyncCamera* (*)(const char* name, CWrapperLink* wrapper, int priority,
                                         size_t channel, uint32_t sifIndex);

/// One camera's record in a dual wrapper.
struct sSyncCameraRecord {
  uint64_t captureCounter = 0;  ///< Frames of synchronised capture left.
  uint32_t camera = 0;
  void* wrapper = nullptr;
  fsm::Machine* slave = nullptr;  ///< "SLAVE".
  uint8_t startup = 0;
  uint8_t syncCapture = 0;  ///< What SyncCaptureActiveGet answers.
  uint8_t captureRequest = 0;
  uint8_t firstSync = 0;
  uint8_t reevaluate = 0;
  uint8_t frameEndOrder = 0;  ///< 0 or 1.
  CBuffer* heldAE = nullptr;  ///< An AE result held until the machine's exit.
};

/// A camera's sensor into sync mode `mode`, when it has one.
void SyncModeSet(CSyncCamera* filter, eImageSensorMultiSync mode);
/// A camera leaving synchronised capture: a held exposure result reaches its filter before the
/// sensor runs free again, and the filter leads both statistics and exposure (without a sync tag
/// when `clearTag`).
void SyncRecordExit(sSyncCameraRecord& record, CSyncCamera* filter, bool clearTag);
/// A slave frame of synchronised capture: true when the capture counter is spent.
bool SlaveCaptureStep(sSyncCameraRecord& record);

/// 3 × (256,000 / rate) ms, the rate in 8.8 frames a second: the watchdog of three slave frames;
/// 0 ms for a rate of 0.
constexpr uint32_t WatchdogMs(uint32_t frameRate) {
  return 3 * static_cast<uint32_t>(base::DivideOrZero(uint64_t{256000}, uint64_t{frameRate}));
}

/// The sensor interface `index` (0 to 4; none above) for a camera of host channel `channel`.
CDeviceDriver* NewSyncSensorInterface(CObject& wrapper, size_t channel, uint32_t index);
/// The MIPI receiver `index` (0 only; none otherwise).
CDeviceDriver* NewSyncMipiReceiver(CObject& wrapper, uint32_t index);
/// One camera of a dual wrapper, from its channel's connectivity record: its bus controller, its
/// LPDP block or MIPI receiver, its sensor interface and output DMA, the camera filter with
/// those attached, and the filter's sensor discovery.
/// After property 0x508 replaced a camera's sensor interface: the filter takes the new index, the
/// new interface and its output DMA, in place of the deleted ones it held.
void SensorInterfaceReattach(CSyncCamera& filter, cameraInterface& interfaces, uint32_t index);
CSyncCamera* InstallSyncCamera(CObject& wrapper, CWrapperLink& link, size_t channel,
                               cameraInterface& interfaces, SyncCameraMaker maker, int priority);

}  // namespace q6isp::ic
