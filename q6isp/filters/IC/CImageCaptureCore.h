// The core capture filter: the capture filter of one rear camera (wide, tele, superwide, depth).
// It owns the camera position's devices, turns the hardware layer's events into frames with
// their metadata records and host-metadata buffers, sends them on its output pins, and writes the
// exposure results back into the sensor at the right frame starts. It has no main state machine:
// the command processor and the state-handling operations (CImageCaptureCoreProcess.cpp) take that
// role.
//
// One class over one file a concern (this folder). The class is abstract: its pure slots are the
// Q8 hardware layer's (CImageCaptureCoreQ8, Q8/). Each package of the core line keeps its members
// in its own labelled block below, and its bodies in its own sources:
//   cc-core  construction, lifecycle, tasks, frame path, host metadata, state handling, the face
//   cc-hw    the hardware layer's slots (overridden in CImageCaptureCoreQ8)
//   cc-cmd   start and stop, zoom and windows, commands, properties, queries, discovery
//   cc-ae    exposure pipeline and limits, black level and curves, flash, group matching
//   cc-tof   raw replay and reprocessing, the time-of-flight sequencer
//
// Everything runs on the task that serves the filter: its own when it was built with the run
// flag, else its wrapper's, which is how the rear group runs it. No lock is taken. The interrupt
// routines only write the capture face's frame times and counters and signal the 30 events.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/common/awb_records.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/common/metadata/host_metadata_layout.h"
#include "q6isp/drivers/SENSOR/sensor_records.h"
#include "q6isp/filters/IC/CImageCaptureWrapper.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/filters/IC/capture_flash.h"
#include "q6isp/filters/IC/command_queue.h"
#include "q6isp/filters/IC/core_calibration.h"
#include "q6isp/filters/IC/core_records.h"
#include "q6isp/filters/IC/core_schedule_host.h"
#include "q6isp/filters/IC/core_sync_state.h"
#include "q6isp/filters/IC/ic_black_level.h"
#include "q6isp/wire/frame_extra_info.h"
#include "q6isp/wire/multicam_session_status.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CFilter.h"
#include "vrn/os/os.h"

class CAutoFocusDevice;
class CImageCaptureCore;
class CBuffer;
class CBufferPool;
class CDeviceDriver;
class CDMADrv;
class CImageCaptureAEMultiQ;
class CImageSensor;
class CISPTimer;
class CLPDPQ8;
class CMipiCsi2;
class COisDevice;
class CPool;
class CSensorInterface;
class CSMBusController;
class CStrobeDriver;
class CTOFSensor;
struct _clkblk;
/// The sensor bus controller's update kinds (CSMBusController.h).
enum eDeviceI2CUpdateType : uint32_t;
struct sCImageSensorConfig;
struct sSensorHDRInfo;
struct sUpdateUnit;
namespace q6isp::capture {
struct sICSensorModeEntry;
}  // namespace q6isp::capture
namespace q6isp {
struct sAEMetaData;
struct sMetaData;
struct sZoomParam;
}  // namespace q6isp

namespace q6isp::core {

/// Camera positions 0-5: the size of every per-position table.
inline constexpr size_t kPositionCount = 6;
/// The filter's task (when it runs one).
inline constexpr size_t kFilterStackBytes = 6144;
/// The auxiliary tasks' stacks.
inline constexpr size_t kAuxiliaryStackBytes = 1536;
/// A metadata pool's buffers hold at least one record.
inline constexpr size_t kMetaRecordBytes = 10752;
/// The white-balance result on input 2.
inline constexpr size_t kWhiteBalanceResultBytes = 912;
/// The time-of-flight work area, bytes.
inline constexpr size_t kTofHeapBytes = 0x20800;
/// The pool of exposure-result copies.
inline constexpr size_t kExposureCopies = 8;

/// "Capture_start"'s argument.
struct sCaptureStartRecord {
  ::CImageCaptureCore* filter;
  uint32_t argument;
  bool restart;
};
static_assert(sizeof(sCaptureStartRecord) == 16 && offsetof(sCaptureStartRecord, restart) == 12);

/// Input pins (BufferProcessor, DataProcessor).
namespace core_input {
inline constexpr size_t kExposure = 0;
inline constexpr size_t kFocus = 1;
inline constexpr size_t kWhiteBalance = 2;
inline constexpr size_t kRawReprocess = 3;
inline constexpr size_t kLensShading = 4;
inline constexpr size_t kToneMapping = 5;
inline constexpr size_t kDhpSetting = 6;
inline constexpr size_t kMotion = 7;
inline constexpr size_t kDhpBuffer = 11;
inline constexpr size_t kDepthEngineSafety = 9;  ///< Data messages.
inline constexpr size_t kCount = 12;
}  // namespace core_input

/// Output pins.
namespace core_output {
inline constexpr size_t kMain = 0;  ///< "ICOut".
inline constexpr size_t kStat0 = 1;
inline constexpr size_t kStat1 = 2;
inline constexpr size_t kNotification = 3;
inline constexpr size_t kLensShading = 4;
inline constexpr size_t kToneMapping = 5;
inline constexpr size_t kFrontEndStats = 6;
inline constexpr size_t kFocusPixels = 7;
inline constexpr size_t kVisionResize = 8;
inline constexpr size_t kLensController = 9;
inline constexpr size_t kDhp = 10;
inline constexpr size_t kPde = 11;
inline constexpr size_t kAfeProc = 12;
inline constexpr size_t kDepth = 13;  ///< Camera channel 5 only.
inline constexpr size_t kCount = 14;
}  // namespace core_output

/// Buffer-pool ports.
namespace core_pool {
inline constexpr size_t kMetadata = 4;
inline constexpr size_t kHostMetadata = 5;
inline constexpr size_t kStatistics0 = 6;
inline constexpr size_t kStatistics1 = 7;
inline constexpr size_t kSecondHostMetadata = 10;
inline constexpr size_t kCount = 12;
}  // namespace core_pool

/// Streaming modes (`eStreamingMode`).
namespace streaming_mode {
inline constexpr uint32_t kStandby = 0;
inline constexpr uint32_t kDma = 1;
inline constexpr uint32_t kOtf = 2;
inline constexpr uint32_t kDmaOtf = 4;
inline constexpr uint32_t kReprocess5 = 5;
inline constexpr uint32_t kReprocess6 = 6;
inline constexpr uint32_t kSifDma = 7;
}  // namespace streaming_mode

}  // namespace q6isp::core

class CImageCaptureCore : public CMultiFilter,
                          public CICBase,
                          public CCaptureFilterFace,
                          public q6isp::ic::CWrappedCamera {
 public:
  using eCoreEvent = q6isp::core::eCoreEvent;
  /// A queued command's handler: (filter, code, argument length, argument copy).
  using CommandHandler = sEntry::Handler;

  /// Builds the CICBase part for one channel (12 inputs, 14 outputs, 12 pools) and runs
  /// CommonInitialization through the table, then Run when `run` is set.
  CImageCaptureCore(const char* name, CObject* parent, int priority, unsigned long channel,
                    bool run);
  ~CImageCaptureCore() override;

  CImageCaptureCore(const CImageCaptureCore&) = delete;
  CImageCaptureCore& operator=(const CImageCaptureCore&) = delete;

  // ---- Virtual slots, in their order ----
  // Framework slots.
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;  // cc-cmd
  int Info() const override;

 protected:
  void SetupExecute() override;
  void TearDownExecute() override;
  int BufferPool(size_t index, CBufferPool* pool) override;
  void Started() override;
  void Stopped() override;

 public:
  // The frame path (core_inputs.cpp, core_signals.cpp). Public: the wrapper runs them.
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;
  void DataProcessor(size_t input, std::span<std::byte> payload) override;
  int CmdProcessor(int code, size_t length, size_t replyCapacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;

  // CICBase's start and stop.
  int Start() override;
  int Stop() override;
  /// Spawns the task (6,144-byte stack, the 30 events) and runs the framework set-up.
  virtual int Run();
  int BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) override;
  int BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) override;
  int BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) override;
  virtual int ChannelStart(unsigned long channel);
  virtual int ChannelStop(unsigned long channel, int timeout);
  // Codes 89 and 90 through the command path.
  int PropertyWrite(unsigned long channel, unsigned int property, unsigned int value) override;
  int PropertyRead(unsigned long channel, unsigned int property, unsigned int* value) override;
  /// The second DMA output driver's description, then the first's.
  virtual void DMAInfo(unsigned long level) const;
  CImageSensor* ImageSensorGet() override { return sensor_; }
  virtual void SensorPoweredSet(bool powered) { sensorPowered_ = powered ? 1 : 0; }
  /// Properties 0x533 = 2 and 0x540 = 0, command 1, sensor sync mode 0.
  virtual int ChannelReset();
  const SEMA* SignalListGet(uint32_t* count) const override;
  // cc-cmd: start and stop (CImageCaptureCoreCmd*.cpp).
  virtual int CaptureDataStart(unsigned int argument, bool restart);
  virtual int StartStreaming();
  virtual int StartStreamingSlaveVUpdate(uint32_t frameRate);
  virtual int StartStreamingSlave(unsigned int frameLength, unsigned int exposure,
                                  unsigned int gain);
  virtual int CaptureDataStartExecute(unsigned int argument, bool restart);
  // cc-cmd: discovery (CImageCaptureCoreDevices.cpp).
  int AttachDevice(eDeviceType type, CDeviceDriver* driver) override;
  // cc-cmd: the command processor's common path.
  virtual int CmdProcessorCommon(int code, size_t length, size_t replyCapacity, void* arguments);
  /// False here; the hardware layer answers its own.
  virtual bool IsSifrFrameDisableInDMA() { return false; }
  // cc-cmd.
  virtual int SifBinParamGet(unsigned int* horizontal, unsigned int* vertical);
  /// The thumbnail DMA; none here.
  virtual CDMADrv* GetThumbOutputDMA() { return nullptr; }
  // cc-tof.
  virtual int SetTofBankOverride(uint32_t bank, bool enable);
  virtual void CommonInitialization();
  virtual void HostMetadataSectionInit();
  virtual void Initialization();
  virtual void DeInitialization();
  virtual void NewFrameProcessing(uint32_t mode);
  virtual int OneFrameDone();
  // cc-ae.
  virtual int AEUpdateSplitAndEnque(q6isp::sAEMetaData* result, bool force,
                                    sUpdateUnit* projectorUnit, unsigned int* projectorExposure,
                                    sUpdateUnit* settingsUnit);
  // cc-cmd.
  virtual int CaptureDataConfig();
  virtual int CaptureDataSend(CBuffer* metadata);
  /// The first argument is not used.
  virtual int CaptureDataSend2Stat(CBuffer* unused, CBuffer* second);
  virtual int CaptureDataSend2AFEProc(CBuffer* metadata);
  /// No raw request here; the hardware layer makes it.
  virtual int RawBufferRequest(bool /*withSifr*/) { return 0; }
  // cc-tof: raw reprocessing and replay.
  virtual int RawImageProcessIOSetup();
  virtual int RawImageProcessSizeSetup();
  virtual int RawInputTrigger();
  virtual int RawProcessingDone();
  virtual int ReplayFrameMetaInputSetup();
  virtual int ReplayFrameRawInputSetup();
  virtual int ReplayFrameTrigger();
  virtual int ReplayStart();
  virtual int ReplayStop();
  int ReplayGetDMAInputIndex() override;
  /// Nothing here; the hardware layer sets the output size.
  virtual int SetOutputSize(const sCImageSensorConfig* /*config*/, unsigned short /*width*/,
                            unsigned short /*height*/) {
    return 0;
  }
  // The hardware layer.
  virtual int SensorInterfaceGo(int index) = 0;
  virtual int SensorInterfaceUnArm() = 0;
  // cc-cmd: answers the value read, or the write's status.
  virtual unsigned int PropertyAccess(unsigned int property, unsigned int value, bool write);
  // cc-tof.
  virtual int InputSourceGet(int mode);
  /// The height it is given; the hardware layer answers its own.
  virtual uint32_t RawHeightGet(uint32_t height) { return height; }
  /// Nothing here.
  virtual int InitSifrBuffer() { return 0; }
  // cc-cmd: discovery over the shared code (capture_discovery.*).
  virtual int SensorDiscover();
  virtual int FakeSensorDiscover(uint64_t index, const char* name, const void* table,
                                 uint32_t fakeId);
  virtual int AutoFocusDiscover(uint64_t index, const char* name, const void* table,
                                unsigned long channel);
  virtual int StrobeDiscover(uint64_t index, const char* name);
  virtual int NVStorageDiscover(uint64_t index, const char* name);
  virtual int LEDDiscover(uint64_t index, const char* name);
  virtual int ProcessNVStorage();
  // The hardware layer.
  virtual int InstallDevices() = 0;
  virtual int InterruptsRegister() = 0;
  virtual int InterruptsControl(bool mask, int index) = 0;
  virtual int InterruptsUnregister() = 0;
  virtual int CheckDestinations(unsigned tries) = 0;
  virtual bool CheckBusySource() = 0;
  /// Nothing here; the hardware layer sets these up.
  virtual int VisionResizeSetup() { return 0; }
  virtual int SifCompressedSizeProcess(CBuffer* /*hostMeta*/) { return 0; }
  virtual int AFEProcSetup(const q6isp::sMetaData* /*meta*/) { return 0; }
  virtual void SifIndexSet(uint32_t index) { sifIndex_ = index; }
  // cc-cmd.
  void ValidateSifDMAConfig() override;
  // cc-ae.
  virtual void SlaveAWBGainUpdate(const q6isp::sSlaveCameraAWBParam* master);
  // The hardware layer's three slots after these (declared here for the state handling).
  // cc-cmd (9.104's stop), overridden by the hardware layer.
  virtual int CaptureDataStop(bool projectorOff);
  virtual int SensorInterfaceGo2(int index) = 0;
  virtual int PDMGetParams(void* out, unsigned long parts, const q6isp::wire::sBTRect* crop) = 0;
  // ---- end of the virtual slots ----

  // ---- CICBase: the graph's and the controller's calls (core_command_interface.cpp) ----
  CObject* FilterObjectGet() override { return this; }
  int Command(q6isp::eCICCmd code, q6isp::sCICCommandArea& area) override;
  int HwInfoGet(unsigned long channel, q6isp::sCICHwInfo* info, bool flag) override;
  int SensorInfoGet(unsigned long channel, q6isp::sCICSensorInfo* info) override;
  int ConfigurationGet(unsigned long channel, unsigned int configuration,
                       sCICConfigurationGet* record, eContextSwitchConfiguration context) override;
  int ConfigurationCurrentGet(unsigned long channel, unsigned int* index) override;
  int CaptureStop(unsigned long channel, unsigned int timeoutMs) override;
  int StreamingModeSet(unsigned long channel, uint32_t mode, bool flag) override;
  int StreamingStart(unsigned long channel) override;
  int PostStreamingStart(unsigned long channel) override;
  int RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode) override;
  int PDAFInfoGet(unsigned long channel, int index, PDAF::Sensor* sensor) override;
  CAutoFocusDevice* FocusActuatorGet() override { return focus_; }
  COisDevice* StabiliserGet() override { return ois_; }
  CStrobeDriver* StrobeGet() override { return strobe_; }
  void* LensDataGet() override { return nullptr; }
  void LensControllerSet(CLensController* controller) override { lensController_ = controller; }
  void RailFlagSet(unsigned long channel, bool on) override;

  // ---- The capture face (core_face.cpp) ----
  uint32_t CameraChannelGet() const override { return static_cast<uint32_t>(channel_); }
  uint32_t SifIndexGet() const override { return sifIndex_; }
  CDeviceDriver* DeviceGet(eDeviceType type) const override;
  void StabiliserAttach(COisDevice* stabiliser) override { ois_ = stabiliser; }
  sCaptureModule& ModuleGet() override { return module_; }
  sCImageSensorInfo& SensorInfoRecordGet() override { return sensorInfo_; }
  sDiscoverIndexTables& DiscoverIndexTablesGet() override { return discoverIndex; }
  sCaptureFrameTimes& FrameTimesGet() override { return frameTimes_; }
  sCaptureLineState& LineStateGet() override { return lineState_; }
  q6isp::sMetaData* FrameRecordGet() override { return currentMeta_; }
  sCaptureFrameSifr& FrameSifrGet() override { return frameSifr_; }
  bool StreamingGet() const override { return streaming_ != 0; }
  uint32_t CaptureStateGet() const override { return static_cast<uint32_t>(stopState_); }
  int32_t MipiLinkGet() const override;
  uint32_t StreamingModeWordGet() const override { return streamingModeWord_; }
  CBufferPool* PoolGet(size_t index) override { return BufferPoolGet(0, 0, index); }
  CPipe* OutputPipeGet(size_t port) override { return OutputGet(0, port, 0); }
  SEMA EventSignalGet(eCaptureEvent event) const override;
  CStrobeDriver* ProjectorDriverGet() override;
  uint32_t ProjectorOptionsGet() const override { return projectorOptions_; }
  uint32_t ReplayFrameCountGet() const override;  // cc-tof
  bool ReplayThroughSifGet() const override { return replayThroughSif_ != 0; }
  bool TofFrameSeqActiveGet() const override;  // cc-tof

  // ---- The group wrapper's face (core_wrapped.cpp) ----
  CICBase* CaptureChannelGet() override { return this; }
  std::span<const os::Semaphore> SignalListGet() const override;
  int CameraCmdProcessor(int kind, size_t length, size_t replyCapacity, void* arguments) override;
  void CameraBufferProcessor(size_t pin, std::span<CBuffer*> buffers,
                             std::span<std::byte> extra) override;
  void CameraDataProcessor(size_t pin, std::span<std::byte> payload) override;
  int CameraSignalProcessor(os::Semaphore signal) override;
  int CameraConsumers(size_t pin, CPipe* pipe) override;
  int CameraBufferPool(size_t pin, CBufferPool* pool) override;
  void CameraSetupExecute() override { SetupExecute(); }
  void CameraStarted() override { Started(); }
  void CameraStopped() override { Stopped(); }
  void CameraTearDownExecute() override { TearDownExecute(); }
  uint32_t SensorBootInProgressGet() const override;
  const q6isp::ic::sMultiCamSessionEntry& SessionEntryGet() const override { return session_; }
  q6isp::ic::sMultiCamSessionEntry& SessionEntryGet() { return session_; }
  void ProcessZoomUpdate(const q6isp::sZoomParam& zoom) override;  // cc-cmd

  // ---- cc-core: life, tasks and power (CImageCaptureCore.cpp, core_tasks.cpp) ----
  /// Flushes both exposure update-queue sets.
  void PendingControlFlush();
  void SensorPowerOn();
  void SensorPowerOff();
  /// The event semaphore of a role.
  os::Semaphore EventGet(eCoreEvent event) const { return events_[static_cast<size_t>(event)]; }
  os::Semaphore ExtraSemaphoreGet(q6isp::core::eCoreExtraSemaphore which) const {
    return extraSemaphores_[static_cast<size_t>(which)];
  }
  /// "Capture_start": runs CaptureDataStartExecute, then signals the capture-start-done event.
  /// Answers false when the task could not be spawned.
  bool CaptureStartTaskSpawn(unsigned int argument, bool restart);
  /// "SensorBootTask" and "TolvaneRecoverTask".
  bool SensorBootTaskSpawn();
  bool RecoverTaskSpawn();
  /// The boot task's end, in the filter's task: boot state 2, the line, the acknowledgement.
  void SensorBootDone();
  q6isp::core::eSensorBoot SensorBootStateGet() const { return sensorBoot_; }
  uint8_t InitialisedGet() const { return initialised_; }
  uint32_t HostMetaSizeGet() const { return hostMetaLayout_.Size(); }
  const q6isp::HostMetaDataLayout& HostMetaLayoutGet() const { return hostMetaLayout_; }
  /// Section `section` on or off, laid out again (the host's commands).
  bool HostMetaSectionEnable(unsigned section, bool on);
  /// The address of `section` in a host-metadata buffer at `base`; base + 0 when disabled.
  void* MetaDataOffsetGet(const void* base, unsigned long section) const;

  // ---- cc-core: frame path (core_frame_record.cpp, core_new_frame.cpp, core_frame_done.cpp,
  // core_send.cpp, core_inputs.cpp, core_signals.cpp) ----
  void MetaBufferGet();
  void MetaBufferRelease();
  void BuffersRelease();
  int MiscBufferRequest();
  int DMAModeGo();
  int OTFModeGo();
  int DMAOTFModeGo();
  int SifDMAModeGo();
  int ReadyToArm(bool flag);
  void ProcessAtSOF();
  void UpdateSensorParams();
  /// The pre-fetch of the next record.
  void MetaBufferNextGet();
  /// The frame-done watchdog for `frames` frame periods; all-ones frames stop it.
  void WatchdogRestart(uint32_t frames);
  void WatchdogStop();
  /// The current host-metadata buffer; null without one.
  CBuffer* CurrentHostMetaBufferGet() const { return held_.hostMetadata; }
  const q6isp::core::sCoreHeldBuffers& HeldBuffersGet() const { return held_; }
  q6isp::core::sCoreHeldBuffers& HeldBuffersGet() { return held_; }
  const q6isp::core::sCoreFrameCounters& CountersGet() const { return counters_; }
  q6isp::core::sCoreFrameCounters& CountersGet() { return counters_; }
  q6isp::wire::sFrameExtraInfo& FrameInfoGet() { return frameInfo_; }
  bool SensorArmedGet() const { return sensorArmed_ != 0; }
  void SensorArmedSet(bool armed) { sensorArmed_ = armed ? 1 : 0; }

  // ---- cc-core: host metadata (core_host_metadata*.cpp) ----
  void UpdateHostMetaData(CBuffer* hostMetadata);

  // ---- cc-core: state handling (CImageCaptureCoreProcess.cpp) ----
  void ProcessPowerUp();
  void ProcessTearDown();
  int ProcessReset();
  int ProcessStart();
  int ProcessStopping();
  int ProcessStoppedOTF();
  int StopStreaming();
  int ProcessStopped();
  int ProcessFVSync();
  int ProcessRVSync();
  int ProcessSifArm();
  int ProcessSifError();
  int EventAckReady();
  int EventQueueCmd(sEntry* entry);
  int EventExeCmd(sEntry* entry);
  int CmdRejected(sEntry* entry);
  q6isp::core::eStopState StopStateGet() const { return stopState_; }
  void StopStateSet(q6isp::core::eStopState state) { stopState_ = state; }
  const q6isp::core::sCoreErrorCounters& ErrorCountersGet() const { return errors_; }
  q6isp::core::sCoreErrorCounters& ErrorCountersGet() { return errors_; }
  q6isp::capture::CaptureCommandQueue& CommandQueueGet() { return commands_; }
  q6isp::core::sCoreStreamPause& StreamPauseGet() { return pause_; }

  // ---- cc-hw: the hardware layer (members in CImageCaptureCoreQ8; what the base holds for it)
  // ----
  /// The per-frame completion words live in the hardware layer; the base holds the face's
  /// records (frameTimes_, lineState_, frameSifr_) below.
  // ---- end of cc-hw ----

  // ---- cc-cmd: start and stop, zoom and windows, commands, properties, queries, discovery ----
  // Called by the frame path and the state handling; bodies in cc-cmd's sources.
  void CaptureDataReset();
  int StartDeviceStreaming(unsigned int frameLength, unsigned int exposure, unsigned short gain);
  void UpdateCoolDownState();
  void UpdateZoomParam();
  void UpdateZoomParamForSif();
  // ---- end of cc-cmd ----

  // ---- cc-ae: exposure pipeline and limits, black level and curves, flash, group matching ----
  // Exposure results (CImageCaptureCoreAE.cpp). `size` is the result's payload size: the buffer
  // processor and the group's distribution pass it; a zero size is no result.
  int AeControl(unsigned long size, void* result, bool flag);
  int AeControlRegular(unsigned long size, void* result, bool flag);
  int AeControlSequence(unsigned long size, void* result, bool flag);
  int AeControlRepeatIREnque(unsigned long size, void* result, bool flag);
  int AEUpdateSplitAndEnqueDropBKT(q6isp::sAEMetaData* result, bool flag);
  /// Applies the next due exposure set: false at every frame start, true at the rising
  /// synchronisation.
  void AEUpdateTrigger(bool rising);
  void CaptureRequestProcess();
  /// Microseconds left for the sensor's bus writes of `type` before the next latch; registered
  /// with the bus controller at capture start. `filter` is the core filter.
  static uint32_t GetVBlankMargin(void* filter, eDeviceI2CUpdateType type);
  /// A metadata buffer of a reprocessed frame waits for its exposure values; the next result
  /// fills and releases it.
  void ExposureWaitingMetaSet(CBuffer* metadata) { exposureWaitingMeta_ = metadata; }
  // Exposure and gain limits (CImageCaptureCoreAE.cpp, over ic_exposure).
  void AdjustAEGains(q6isp::sAEMetaData* result);
  void AdjustAEGainsHelper(unsigned short* analog, unsigned short* isp, unsigned short* digital,
                           unsigned short minimumIsp, float maxAnalogOverride);
  void AdjustExposure(q6isp::sAEMetaData* result, bool compensate);
  uint32_t AdjustExposure(unsigned int exposure, unsigned int frameLength);
  /// Answers the minimum exposure it used.
  uint32_t AdjustExposureHelper(unsigned int* exposure, unsigned short* gain,
                                unsigned int frameLength, bool compensate, unsigned short ignored,
                                bool splitReadout);
  uint32_t GetMinExposure(unsigned int configuration);
  uint32_t GetMaxExposure(unsigned int configuration);
  void SaveExposureParams(q6isp::sAEMetaData* destination, const q6isp::sAEMetaData* source);
  /// The board's limits (D13): the largest analogue and ISP gains, the projector's minimum.
  void ExposureLimitsSet(uint16_t maxAnalogGain, uint32_t maxIspGain, uint32_t projectorMinimum);
  // Black level, range-expansion curves, calibration (CImageCaptureCoreBLC.cpp).
  void ComputeBLC();
  void HDRSlinCurveUpdate(const sSensorHDRInfo* info);
  void ComputeCameraCalData();
  static int CmdSensorSecureBootSeqSet(void* filter, unsigned long channel, size_t length,
                                       const void* arguments);
  /// One script line into at most `maximum` values (mode 0 integers, 10 decimals).
  static int ParseScriptCmd(char* text, void* values, int maximum, int mode);
  void SignalFlashAWBDone(bool done);
  void SignalFlashAFDone(bool done);
  q6isp::CDynamicBlackLevel& BlackLevelGet() { return blackLevel_; }
  q6isp::core::sCoreCalibration& CalibrationGet() { return calibration_; }
  // The group's synchronisation state of this camera (the wrapper writes it).
  q6isp::ic::sCoreSyncState& SyncStateGet() { return sync_; }
  const q6isp::ic::sCoreSyncState& SyncStateGet() const { return sync_; }
  /// Property 0x544: the flag the manual exposure-and-gain command passes to the split.
  uint8_t manualExposureFlag = 0;
  /// The group's frame rate at capture start (8.8 frames a second; the SIFR readout time).
  void GroupFrameRateSet(uint16_t rate) { groupFrameRate_ = rate; }
  uint16_t GroupFrameRateGet() const { return groupFrameRate_; }
  uint16_t FrameRateGet() const { return frameRate_; }
  // The flash sequence (CImageCaptureCoreFlash.cpp): the DoFlash command fills the request.
  q6isp::sCICFlashParam& FlashParamsGet() { return flashParams_; }
  capture_flash::sFlashRequest& FlashRequestGet() { return flashRequest_; }
  const capture_flash::sFlashFrameWords& FlashWordsGet() const { return flashWords_; }
  void FlashRequestedSet(bool requested) { flashRequested_ = requested ? 1 : 0; }
  // ---- end of cc-ae ----

  // ---- cc-tof: raw replay and reprocessing, the time-of-flight sequencer ----
  // Called by the frame path and the state handling; bodies in cc-tof's sources.
  int RawImageProcess(CBuffer* raw, CBuffer* metadata, CBuffer* hostMetadata, CBuffer* third);
  bool ReplayActive() const;
  void TofFrameSeqInit();
  void TofFrameSeqReset(bool full);
  void TofFrameSeqOnFrameDone();
  bool IsDnlActive() const;
  void TofStartInternalFSyncTimer();
  void TofOnFakeFSyncTimer();
  // ---- end of cc-tof ----

  // ---- The projector of the core line (core_projector.cpp) ----
  void ProjectorReset();
  void ProjectorInit();
  void ProjectorRelease();
  void ProjectorMetaUpdate(bool start);
  void ProjectorBrevantSignal(uint32_t state, uint32_t reason, uint32_t value);
  void ProjectorDeviceControl(bool on, uint32_t reason);
  void PDESafetyUpdate(uint32_t first, uint32_t second, uint64_t time);
  bool StrobeIsProjector() const { return strobe_ != nullptr && (strobeType_ & ~1U) == 4; }

  // Class statics: per-position discovery indexes, set-file versions, build identification.
  static sDiscoverIndexTables discoverIndex;
  static uint32_t setfileMainVersion[q6isp::core::kPositionCount];
  static uint32_t setfileSubVersion[q6isp::core::kPositionCount];
  static char fwVersion[32];
  static char fwLinkedTime[32];
  static char fwToolChain[32];
  static char fwRepositories[128];
  // The state machines' tables, each in its owner's file: flash (cc-ae), replay (cc-tof).
  static const sCFSMElem icFSMDefinitionFlash[];
  static const sCFSMElem icFSMDefinitionReplay[];

 protected:
  // ---- cc-core: identity and configuration ----
  uint64_t channel_;     ///< Camera channel 0-5.
  uint32_t sifIndex_;    ///< The sensor interface ("SIF"); the channel at construction.
  uint8_t runFlag_ = 0;  ///< Built with a task of its own.
  uint8_t spawned_ = 0;  ///< Run spawned the task.
  uint16_t frameSkippingInterval = 1;  ///< Requested.
  uint8_t frameSkipPending_ = 0;
  uint16_t frameSkipApplied_ = 1;
  uint32_t configIndex_ = 0;  ///< "Current configuration index".
  uint16_t outputWidth_ = 0;
  uint16_t outputHeight_ = 0;
  uint8_t streamingMode_ = 0;        ///< `eStreamingMode`.
  uint32_t streamingModeWord_ = 0;   ///< 1: the sensor interface runs continuously.
  float sensorTemperature_ = 25.0F;  ///< Degrees Celsius.
  uint8_t asyncStart_ = 1;           ///< Capture start runs in "Capture_start".
  uint16_t frameRate_ = 0;           ///< 8.8 frames a second.

  // ---- cc-core: devices (attached by discovery and the hardware layer) ----
  CImageSensor* sensor_ = nullptr;
  CAutoFocusDevice* focus_ = nullptr;
  COisDevice* ois_ = nullptr;
  CStrobeDriver* strobe_ = nullptr;  ///< Owned.
  uint32_t strobeType_ = 0;          ///< 4, 5: projector; 12: time-of-flight emitter.
  CSMBusController* bus_ = nullptr;
  CLPDPQ8* lpdp_ = nullptr;
  CMipiCsi2* mipi_ = nullptr;
  CSensorInterface* sensorInterface_ = nullptr;
  CDMADrv* sifOutputDma_ = nullptr;   ///< The first DMA output driver.
  CDMADrv* sifInputDma_ = nullptr;    ///< The second.
  CDeviceDriver* further_ = nullptr;  ///< Device kind 9.
  CTOFSensor* tofSensor_ = nullptr;   ///< Set by the sequencer's initialisation.
  CLensController* lensController_ = nullptr;
  bool railFlag_ = false;
  uint8_t sensorPowered_ = 0;

  // ---- cc-core: kernel objects ----
  std::array<os::Semaphore, q6isp::core::kEventCount> events_{};
  std::array<os::Semaphore, q6isp::core::kExtraSemaphoreCount> extraSemaphores_{};
  _clkblk* generalTimer_ = nullptr;
  _clkblk* frameDoneTimer_ = nullptr;
  CISPTimer* ispTimer_ = nullptr;

  // ---- cc-core: queues and pools ----
  std::array<CImageCaptureAEMultiQ*, 2> aeQueues_{};
  CPool* exposureCopies_ = nullptr;  ///< 8 × sAEMetaData.
  q6isp::capture::CaptureCommandQueue commands_;
  fsm::Machine* fsmFlash_ = nullptr;   ///< "FSMFlashCore".
  fsm::Machine* fsmReplay_ = nullptr;  ///< "FSMReplay".

  // ---- cc-core: work areas ----
  q6isp::capture::sICSensorModeEntry* auxTable_ = nullptr;  ///< 13 × 24 bytes.
  std::byte* workTable_ = nullptr;  ///< Filled by other concerns; freed at destruction.
  std::byte* tofHeap_ = nullptr;    ///< 133,120 bytes with a time-of-flight sensor.
  q6isp::HostMetaDataLayout hostMetaLayout_ = q6isp::HostMetaDataLayout::Initial({});
  std::array<float, 8> powerMeasurements_{};  ///< Section 33's block.

  // ---- cc-core: lifecycle ----
  uint8_t initialised_ = 0;
  q6isp::core::eSensorBoot sensorBoot_ = q6isp::core::eSensorBoot::kNotBooted;
  q6isp::core::sCaptureStartRecord captureStart_{};
  uint8_t startStreamingAfterCapture_ = 0;  ///< Capture-start-done runs StartStreaming.

  // ---- cc-core: the capture face's records ----
  sCaptureFrameTimes frameTimes_{};
  sCaptureLineState lineState_{.sdpConfig = sdp_config::kMode};
  sCaptureModule module_{};
  sCaptureFrameSifr frameSifr_{};
  sCImageSensorInfo sensorInfo_{};
  q6isp::ic::sMultiCamSessionEntry session_{};

  // ---- cc-core: the frame path ----
  q6isp::core::sCoreHeldBuffers held_;
  q6isp::core::sCoreFrameCounters counters_;
  q6isp::sMetaData* currentMeta_ = nullptr;   ///< The current record; null without one.
  q6isp::wire::sFrameExtraInfo frameInfo_{};  ///< The channel's shared frame-information record.
  q6isp::core::eStopState stopState_ = q6isp::core::eStopState::kNone;
  uint8_t streaming_ = 0;
  uint8_t streamingStarted_ = 0;  ///< The sensor streams (set by the start path).
  uint8_t streamPhase_ = 0;       ///< 1 after start, 2 after each frame start; 3, 4 the group's.
  uint8_t sensorArmed_ = 0;
  uint8_t captureFlag_ = 0;  ///< The next frame is captured and sent.
  uint8_t frameSending_ = 0;
  uint8_t inProcessing_ = 0;
  uint8_t sifrRequest_ = 0;
  uint8_t sifrActive_ = 0;
  uint8_t replayThroughSif_ = 1;
  uint8_t pendingZoomForSif_ = 1;
  uint8_t wbDoneFlags_ = 0;
  uint8_t slinForBlc_ = 0;  ///< StatsUseSlinForBLC.
  uint8_t projectorTimerFlag_ = 0;
  uint8_t debugTrigger_ = 0;
  uint8_t traceLevel_ = 0;
  uint16_t frameErrorFlags_ = 0;   ///< Bit 0: MIPI error.
  uint32_t streamDebug_ = 0;       ///< Bit 1 frames, 3 presence scanner, 28 test, 31 pause.
  uint32_t mipiRecoveryWord_ = 1;  ///< Property 0x500.
  uint32_t watchdogMultiple_ = 4;  ///< Frames; all-ones: off.
  uint32_t statisticsInterval_ = 1;
  uint32_t exposureModeWord_ = 0;
  uint32_t motionWord_ = 0;  ///< Kept from input 7.
  uint32_t projectorOptions_ = 0;
  uint32_t strobeOverride_[4] = {};  ///< Input 0's kind 2: strobe type, gain, exposure, rate.
  uint32_t presenceState_ = 0;
  uint32_t presenceWindow_ = 0;
  uint32_t pendingPresenceState_ = 0;
  q6isp::core::eSplitPDState splitPDState_ = q6isp::core::eSplitPDState::kOff;
  uint8_t splitPDFlag_ = 0;
  uint64_t lastFrameStartSyncTime_ = 0;  ///< ISP time codes.
  uint64_t lastRisingSyncTime_ = 0;
  q6isp::core::sCoreStreamPause pause_;
  q6isp::core::sCoreErrorCounters errors_;
  std::array<uint32_t, 7> axiErrors_{};  ///< Written by the hardware layer's AXI routine.

  // ---- cc-ae: exposure pipeline, black level, flash and group state ----
  friend class q6isp::core::CoreScheduleHost;
  /// The result's statistics summary, region and blocks into the frame's record.
  void ExposureMirror(const q6isp::sAEMetaData& result);
  /// The bracket's entries for this camera; null when a per-camera result names none.
  const q6isp::EITUpdateParams* BracketListGet(const q6isp::sAEMetaDataExt& result) const;
  void BracketEntryExpand(q6isp::sAEMetaDataExt& result, const q6isp::EITUpdateParams& entry,
                          size_t index);
  /// The restore result: the applied settings, to re-apply after a one-frame capture.
  void RestorePrepare(const q6isp::sAEMetaDataExt& result);
  /// Bounds, distributes, records and queues one regular entry as frame `counter`.
  void RegularEntryEnqueue(q6isp::sAEMetaDataExt& result, bool flag, uint16_t counter);
  uint32_t ExposureUs(uint32_t exposure) const;
  /// Writes the result's exposure into the waiting metadata buffer and releases it.
  bool ExposureWaitingMetaFill(const q6isp::sAEMetaData& result, uint32_t exposureUs);
  uint8_t lastTriggerRising_ = 0;
  q6isp::core::CoreScheduleHost scheduleHost_{*this};
  q6isp::ic_exposure::ExposureSchedule schedule_{scheduleHost_, aeQueues_};
  q6isp::ic_exposure::ImageSensorTiming sensorTiming_;
  q6isp::sAEMetaDataExt restore_{};  ///< Re-applies the settings after a one-frame capture.
  q6isp::sAEMetaDataExt leading_{};  ///< A bracket's leading update.
  CBuffer* exposureWaitingMeta_ = nullptr;
  uint8_t metaFilled_ = 0;    ///< The waiting buffer got its exposure values.
  uint8_t alwaysMirror_ = 0;  ///< Mirror the statistics summary of every result.
  uint8_t captureRequest_ = 0;
  uint8_t marginCheck_ = 1;     ///< GetVBlankMargin limits the bus writes.
  uint8_t readoutStarted_ = 0;  ///< Set at the sensor interface's frame start, cleared at rising.
  uint32_t statusWord_ = 0;     ///< Bit 0x4000: split readout enabled by an exposure set.
  static q6isp::CDynamicBlackLevel InitialBlackLevel();
  /// The raw pixel bits of the current configuration.
  unsigned RawBitsGet() const;
  /// The tuning pedestal of the record's tuning parameters; 0 without the service.
  int32_t TuningPedestalGet(const q6isp::sMetaData& record) const;
  /// Rings A, B and C of the frame, and section 7 of its host metadata.
  void BlackLevelRead(const q6isp::sMetaData& previous, bool sifrOn);
  q6isp::CDynamicBlackLevel blackLevel_ = InitialBlackLevel();
  q6isp::core::sCoreCalibration calibration_{};
  uint8_t wbDone_ = 0;  ///< The flash sequence's white balance and focus done flags.
  uint8_t afDone_ = 0;
  q6isp::ic::sCoreSyncState sync_;
  uint16_t groupFrameRate_ = 0;
  // The flash sequence's actions and state.
  int FSMFlashOffFrameDone();
  void FSMFlashPreflashCommon();
  int FSMFlashPreflash1Start();
  int FSMFlashPreflash1AEUpdate();
  int FSMFlashPreflash1AWBUpdate();
  int FSMFlashPreflash2Start();
  int FSMFlashPreflash2AEUpdate();
  int FSMFlashPreflashAFUpdate();
  int FSMFlashPreflash2AWBUpdate();
  int FSMPreflashDone();
  int FSMPMainflashDelayDone();
  int FSMPMainflashAEDone();
  int FSMFlashMainFlashSettingApplied();
  int FSMFlashMainFlash1FrameDone();
  int FSMFlashMainFlash1Done();
  int FSMFlashMainFlash1Done2AWB();
  int FSMFlashMainFlash2FrameDone();
  int FSMFlashMainFlash2Done();
  /// The general timer signals the flash step after `ms` milliseconds.
  void FlashTimerStart(uint32_t ms);
  /// Tells the lens controller to enter or leave the stabiliser's flash mode.
  void StabiliserFlashModePost(uint32_t mode, bool enter);
  q6isp::sCICFlashParam flashParams_{};
  capture_flash::sFlashRequest flashRequest_{};
  capture_flash::sFlashFrameWords flashWords_{.strengthRatio = 256,
                                              .ratioBase = 256,
                                              .flashStage = capture_flash::kStageIdle,
                                              .whiteBalanceStage = capture_flash::kStageIdle,
                                              .focusStage = capture_flash::kStageIdle};
  uint8_t mainFlashArmed_ = 0;
  uint8_t flashRequested_ = 0;
  uint8_t noWhiteBalanceMode_ = 0;
  uint64_t preflashStartTime_ = 0;  ///< ISP time codes.
  uint64_t preflashEndTime_ = 0;
  // ---- end of cc-ae ----
};
