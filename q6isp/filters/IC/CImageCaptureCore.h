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
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/CImageCaptureCoreProjector.h"
#include "q6isp/filters/IC/CImageCaptureWrapper.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/filters/IC/capture_flash.h"
#include "q6isp/filters/IC/command_queue.h"
#include "q6isp/filters/IC/core_calibration.h"
#include "q6isp/filters/IC/core_command_records.h"
#include "q6isp/filters/IC/core_frame_flags.h"
#include "q6isp/filters/IC/core_records.h"
#include "q6isp/filters/IC/core_schedule_host.h"
#include "q6isp/filters/IC/core_sync_state.h"
#include "q6isp/filters/IC/frame_record.h"
#include "q6isp/filters/IC/ic_black_level.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/filters/IC/projector/projector_records.h"
#include "q6isp/filters/IC/replay/host_metadata_migration.h"
#include "q6isp/filters/IC/replay/replay_conversion.h"
#include "q6isp/filters/IC/replay_control.h"
#include "q6isp/filters/IC/tof/CTofVbdCtrlLoop.h"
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
struct sCIspTofBankCommandParams;
struct sCIspTofBankXyShiftParams;
struct sCIspTofFrameConfig;
struct sCIspTofFrameSequences;
struct sCIspTofGlobalConfig;
namespace q6isp::tof {
class CTofSequencer;
}  // namespace q6isp::tof
namespace q6isp::core {
class CoreTofHost;
}  // namespace q6isp::core
namespace q6isp::capture {
struct sICSensorModeEntry;
struct sHostFrameSource;
struct sHostSensorReport;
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
  /// With `param1` 0, bits 0-3 of `param2` enable each bank's laser; answers 0.
  virtual int SetTofBankOverride(uint32_t param1, uint32_t param2);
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
  int ValidateSifDMAConfig() override;
  // cc-ae.
  virtual void SlaveAWBGainUpdate(const q6isp::sSlaveCameraAWBParam* master);
  // The hardware layer's three slots after these (declared here for the state handling).
  // cc-cmd (the capture stop), overridden by the hardware layer.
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
  /// Gives the acknowledgement that `token` holds back. A filter in a group has no command port
  /// of its own: its tokens are its wrapper's, and the hardware layer gives them there.
  virtual void TokenAcknowledge(vrn::CmdToken token) { CmdAcknowledge(token); }
  /// Posts the area as command `code` and waits at most `timeout`: 0, or -1 when it ran out.
  int PostArea(q6isp::eCICCmd code, q6isp::sCICCommandArea& area, os::Timeout timeout);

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
  void WatchdogRestart(uint64_t frames);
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
  /// The reset's discovery: only while the devices are not initialised and the bus works.
  void DevicesDiscover();
  void CaptureDataReset();
  int StartDeviceStreaming(unsigned int frameLength, unsigned int exposure, unsigned int gain,
                           unsigned int extra = 0);
  void UpdateCoolDownState();
  void UpdateZoomParam();
  void UpdateZoomParamForSif();
  void InitProcWindow(uint32_t width, uint32_t height);
  void UpdateProcWindow();
  /// The binned defect table of a 2 × 2 binning sensor, written over `table`.
  void UpdateDPCForSIFBinning(sCImageSensorStaticDefecTableInfo* table);
  /// The deferred StreamingStart's and WaitDeviceReady's acknowledgements, when held.
  void StreamingStartAcknowledge();
  void WaitDeviceReadyAcknowledge();
  /// The settings the commands keep.
  const q6isp::core_cmd::sStartSettings& StartSettingsGet() const { return start_; }
  const q6isp::core_cmd::sPropertyWords& PropertyWordsGet() const { return props_; }
  const q6isp::core_cmd::sPlainSettings& PlainSettingsGet() const { return plain_; }
  const q6isp::core_cmd::sManualSettings& ManualSettingsGet() const { return manual_; }
  const q6isp::capture::sWarmStartStore& StoredStateGet() const { return stored_; }
  q6isp::core_cmd::sWindowBlock& WindowBlockGet() { return windows_; }
  /// Whether code 192's acknowledgement waits for the replay, and that acknowledgement, which the
  /// replay gives when it completes the request.
  bool ReplayDeferredGet() const { return replayDeferred_ != 0; }
  void ReplayAcknowledge();
  /// Frees the replay's file buffers, lets go of the host metadata that it retained, and gives
  /// the sensor interface back its own link.
  void ReplayRelease();
  // Configuration and window commands (core_settings_handlers.cpp).
  void ProcWindowSizeSet(uint32_t window, const q6isp::wire::sBTRect* rect,
                         const q6isp::wire::sRectSize* size);
  /// The noise-model row of a configuration's sensor mode (13 when it has none).
  size_t SensorModeOf(uint32_t configuration) const;
  // The query answers (core_query_answers.cpp).
  void ConfigurationFill(uint32_t index, uint32_t context, sCICConfigurationGet& out);
  void HardwareInfoFill(bool withSerial, q6isp::sCICHwInfo& out);
  void StrobeInfoFill(bool withSerial, q6isp::sCICHwInfo& out);
  // Device discovery for the core filter (CImageCaptureCoreDevices.cpp).
  int InstallFakeSensor(uint32_t id);
  /// The sensor, focus actuator and strobe get their own bus controllers back.
  void BusControllersRestore();
  /// A new sensor's configuration 0: index, marks, frame rate, sizes, Bayer order, windows.
  void CaptureConfigurationRestart();

  // The command processor's rows (CImageCaptureCoreCmd.cpp and core_direct_*.cpp); each family
  // is a struct of static row bodies that the rows point to.
  struct StateCommands;
  struct SensorCommands;
  struct FocusCommands;
  struct StrobeCommands;
  struct ProjectorCommands;
  struct QueryCommands;
  struct ServiceCommands;
  struct TofCommands;
  struct SettingsHandlers;
  struct ExposureHandlers;
  struct PropertyTable;
  friend struct PropertyTable;
  class FilterAcknowledger;
  static const q6isp::core_cmd::DirectRow* DirectRowOf(int code);
  static q6isp::core_cmd::CommonHandler CommonHandlerOf(int code);
  // Each family's rows, in its own file.
  static std::span<const q6isp::core_cmd::DirectRow> StateRows();
  static std::span<const q6isp::core_cmd::DirectRow> SensorRows();
  static std::span<const q6isp::core_cmd::DirectRow> FocusRows();
  static std::span<const q6isp::core_cmd::DirectRow> StrobeRows();
  static std::span<const q6isp::core_cmd::DirectRow> ProjectorRows();
  static std::span<const q6isp::core_cmd::DirectRow> QueryRows();
  static std::span<const q6isp::core_cmd::DirectRow> ServiceRows();
  static std::span<const q6isp::core_cmd::DirectRow> TofRows();
  static std::span<const q6isp::core_cmd::CommonRow> SettingsRows();
  static std::span<const q6isp::core_cmd::CommonRow> ExposureRows();

 private:
  // The start path's steps (core_capture_start.cpp).
  void StartGeometry();
  void StartSensorConfiguration();
  void StartTimeOfFlight();
  void StartReceiver(unsigned int argument);
  void StartFocus();
  void StartFrameRate(const sCImageSensorConfig& config);
  void StartMipiLink(const sCImageSensorConfig& config, unsigned int argument);
  void StartFirstExposure(const sCImageSensorConfig& config);
  void StartSifrDefaults(const sCImageSensorConfig& config);
  void StartSensorInterface();
  void StartBlackLevel(const sCImageSensorConfig& config);
  // Debug functions (core_special_functions.cpp).
  uint64_t ProjectorUsageCountsPacked() const;
  void ProjectorDebug(uint64_t a);
  /// A change of function 0 or 1 sent to the filter's task as its own command.
  void DebugRequestPost(uint64_t function, uint64_t a, uint64_t b, uint64_t c);
  void DebugFlagsApply(uint64_t selector, uint64_t b, uint64_t c);
  /// Function 1's stream pause (b = 0) or resume (b = 1), as the exposure filter's message.
  void StreamPauseMessageServe(uint64_t b);

 public:
  /// Function 0's change, run on the filter's task by its command.
  void DebugFlagsRun(const void* payloadCopy);

 private:
  // Windows (core_zoom_window.cpp).
  uint32_t BinningShiftGet() const;
  void SensorCropApply(q6isp::sMetaData& record, const sCImageSensorConfig& config, bool sifrOn,
                       bool ratioChanged);
  void SplitReadoutUpdate(q6isp::sMetaData& record, bool cropChanged);
  // Streaming (core_streaming.cpp).
  void StreamDescriptorsConfigure();
  void ApplyPendingWindows();
  bool FirstFrameArmedAtStart() const;
  void ProjectorTimerStart();
  // The stop (core_capture_stop.cpp).
  void SecondaryStreamStop();
  void LastStateStore();
  // The common processor's queue run, and the acknowledgement of a held command that a full
  // queue drops or whose handler runs.
  void ExecutionQueueRun();
  void DroppedCommandAcknowledge(const sEntry& entry);

 public:
  void QueuedCommandAcknowledge(const void* payloadCopy);

 private:
 protected:
  q6isp::core_cmd::sStartSettings start_{};
  q6isp::capture::sWarmStartStore stored_{};
  q6isp::core_cmd::sManualSettings manual_{};
  q6isp::core_cmd::sPlainSettings plain_{};
  q6isp::core_cmd::sPropertyWords props_{};
  q6isp::core_cmd::sOutputSizeRecord outputSize_{};
  q6isp::core_cmd::sFramePropertyLists frameProperties_{};
  q6isp::core_cmd::sWindowBlock windows_{};
  q6isp::wire::sBTRect imageDataRegion_{};          ///< The sensor's, of the configuration.
  q6isp::wire::sBTRect splitCrop_{};                ///< The split phase-detection crop.
  std::array<uint16_t, 4> projectorUsageCounts_{};  ///< Command 149's four 16-bit counts.
  ProjectorSpec projectorSpec_{};                   ///< Read by codes 92, 140 and 146.
  uint32_t windowParameter_ = 0;  ///< The presence-scanner window's parameter (debug function 0).
  q6isp::wire::sBTRect sensorFrameRect_{};
  q6isp::wire::sBTRect imageDataRect_{};
  q6isp::sAEMetaData manualResult_{};      ///< The manual exposure commands' result.
  q6isp::sAEMetaDataIR manualIrResult_{};  ///< Code 93's.
  std::array<q6isp::core_cmd::sNoiseModelRow, q6isp::core_cmd::kNoiseModelRows> noiseModels_{};
  uint8_t captureStartState_ = 0;  ///< 0 idle, 1 started, 2 done.
  uint8_t reArm_ = 0;
  uint8_t flashSequenceActive_ = 0;
  uint8_t busDetached_ = 0;
  uint8_t torchOn_ = 0;
  uint8_t strobeNtcEnable_ = 0;  ///< Code 38's flag.
  uint8_t apsByte_ = 0;          ///< Codes 125, 126: the closed-loop actuator's tuning byte.
  uint32_t strobeMaxLoad_ = 0;   ///< The flash's maximum strobe load.
  uint8_t replayDeferred_ = 0;
  /// A non-wrapping replay from host memory ran all its frames in this stream: no longer active,
  /// it is still the stream's replay source, which the capture stop stops.
  uint8_t replayStopOwed_ = 0;
  uint8_t moduleInfoRead_ = 0;        ///< The module information was read from the sensor once.
  uint8_t configurationChanged_ = 0;  ///< A new sensor was installed.
 public:
  /// Error counts by source that the frame path (buffer errors) and the state handling (RV-sync
  /// errors) count; command 68 answers them.
  uint32_t bufferErrorCount_ = 0;
  uint32_t rvSyncErrorCount_ = 0;

 protected:
  vrn::CmdToken replayToken_{};
  uint32_t captureStatus_ = 0;  ///< Bit 0 cleared by CaptureStart.
  uint64_t streamingStartTime_ = 0;
  uint64_t torchOnTime_ = 0;
  uint64_t torchOffTime_ = 0;
  vrn::CmdToken streamingStartToken_{};
  vrn::CmdToken waitDeviceReadyToken_{};

 public:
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
  /// The board's limits: the largest analogue and ISP gains, the projector's minimum.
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
  /// Property 0x544: the flag the manual exposure-and-gain command passes to the split; cleared
  /// at initialisation.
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
  /// A replay is active, or ran all its frames in this stream and has not been stopped.
  bool ReplaySourceSet() const { return ReplayActive() || replayStopOwed_ != 0; }
  void TofFrameSeqInit();
  void TofFrameSeqReset(bool full);
  void TofFrameSeqOnFrameDone();
  bool IsDnlActive() const;
  void TofStartInternalFSyncTimer();
  void TofOnFakeFSyncTimer();
  // The sequencer's commands and properties (CImageCaptureCoreTof.cpp): each forwards to the
  // line's one sequencer, which this filter serves once it has a time-of-flight sensor.
  int TofFrameSeqAddFrame(const sCIspTofBankCommandParams* params, const sCIspTofFrameConfig* frame,
                          uint32_t frameNumber, bool scale);
  int TofFrameSeqAddOffsetFrame(const sCIspTofBankCommandParams* params,
                                const sCIspTofBankXyShiftParams* shift, const uint8_t* bankBytes,
                                const sCIspTofGlobalConfig* global, uint32_t frameNumber,
                                uint32_t flags);
  int TofPreloadFrame(const sCIspTofBankCommandParams* params, const sCIspTofFrameConfig* frame,
                      bool scale);
  int TofFrameSeqCreateSequence(const sCIspTofFrameSequences* sequences);
  int TofConfigureBuiltinSequence(uint32_t id, uint32_t intensity, uint32_t byteA, uint32_t byteB,
                                  uint32_t banks);
  int TofStartComplianceMode(uint32_t mode, bool oneShot);
  int TofCurrAgileFreqArraySet(uint64_t index, const uint32_t* words, uint32_t count);
  void TofSetInternalFSync(uint32_t mode);
  uint32_t TofGetInternalFSync() const;
  void TofSetInternalFSyncFPS(uint32_t rate);
  uint32_t TofGetInternalFSyncFPS() const;
  void TofUseFrameConfigLaserIntensity(bool use);
  int TofInitCtrlLoop();
  /// The capture start's hardware configuration of the sequence (preloads, first frames, laser,
  /// bank context); 0 or the first failing code.
  int TofFrameSeqConfigureHW();
  CTofVbdCtrlLoop& TofVbdCtrlLoopGet() { return tofVbdCtrlLoop_; }
  /// The line's sequencer serves this filter's time-of-flight sensor; the sequencer's members
  /// refuse (1) or ignore what reaches another filter, or comes with a null record.
  bool TofServed() const;
  /// The one sequencer of the core line's filters.
  static q6isp::tof::CTofSequencer tofSequencer;

  // The replay's command and state machine (CImageCaptureCoreReprocess.cpp).
  /// Command 192's fields: queued as a request of "FSMReplay".
  int ReplayCommand(const sReplayControl& request);
  int FSMProcessReplayCmd();
  /// Reads the metadata file of the frame the replay is at; false when the replay ended.
  bool ReplayReadMetaDataFile();
  const sReplayControl& ReplayControlGet() const { return replay_; }
  /// Reads the raw file of the frame the replay is at into the replay's raw buffer, grown to
  /// `lines` × `bytesPerLine`; false when the replay ended.
  bool ReplayReadRawFile(uint64_t lines, uint64_t bytesPerLine);
  /// The replayed frame's lines into the frame's raw buffer of `stride`, unless the replay passes
  /// through the sensor interface; the lines copied.
  size_t ReplayRawCopyToFrame(CBuffer* raw, size_t stride, uint64_t lines, uint64_t bytesPerLine);
  /// Counts the replayed frame's start and advances the replay by one frame period of `rate`
  /// (8.8 frames a second), then to the next frame, wrapping in loop-back mode.
  void ReplayFrameAdvance(uint32_t rate);

 protected:
  friend class q6isp::core::CoreTofHost;
  /// The replay's first metadata gives the raw input's format.
  void ReplayInputFormatTake(std::span<const std::byte> metadata);
  /// What the sensor's configuration in use says for the replay's conversion.
  q6isp::replay::ConfigurationFacts ReplayConfigurationFacts();
  /// The replayed record's fields into the frame's host metadata and its second one.
  void ReplayHostMetadataCopy();
  /// The SIF DMA input reads the replayed raw data.
  void ReplayDmaInputProgram();
  /// Ends the replay: nothing is read or replayed after a missing buffer or file.
  void ReplayEnd();
  /// A start while a replay is active drives the devices on the dummy bus and watches its frames
  /// with the replay's long frame-timeout multiple.
  void ReplayDevicesDetach();
  /// The stopped processing's share of the interrupts: the sources masked, the routines given
  /// back.
  void InterruptsRelease();
  /// Devices put on the dummy bus get their own buses back, and the frame-timeout multiple that
  /// a replay's start replaced comes back.
  void DetachedDevicesRestore();
  /// What the sensor's configuration `config` says for a conversion.
  q6isp::replay::ConfigurationFacts ConfigurationFactsOf(uint32_t config);

  // Raw reprocessing's steps (core_raw_reprocess.cpp).
  /// The host's record becomes the replay host metadata, retained.
  void ReprocessHostMetaTake(CBuffer* hostMetadata);
  /// The end of reprocessing gives the last frame's record back: no later frame replaces it.
  void ReprocessHostMetaGiveBack();
  /// The first reprocessed frame puts the sensor, focus and strobe drivers on the dummy bus.
  void ReprocessDevicesDetach();
  q6isp::replay::FilterSections ReprocessFilterSections() const;
  /// Another version's record moved to the filter's layout; absent sections take the filter's.
  void ReprocessRecordToLayout(q6isp::replay::HostRecord& record, size_t size);
  void ReprocessRecordConvert(const q6isp::replay::HostRecord& record, q6isp::sMetaData& meta);
  /// The input source once, and the frame descriptor.
  void ReprocessFrameDescribe(const q6isp::replay::HostRecord& record);
  void ReprocessInputSetup(CBuffer* raw, CBuffer* metadata, q6isp::replay::HostRecord& record,
                           q6isp::sMetaData& meta);
  void ReprocessPost(CBuffer* raw, CBuffer* metadata, CBuffer* hostMetadata, CBuffer* third);
  /// The base filter's bank: the input source is not 5 or 6 and the sensor interface is not 0.
  uint8_t ReprocessBaseBank() const;
  /// The raw crop, second size and processing window from the record's input section.
  void ReprocessWindowsFromRecord(const q6isp::replay::HostRecord& record);
  /// The windows of the frame in reprocessing.
  struct sReprocessWindows {
    q6isp::wire::sBTRect rawCrop;
    uint32_t secondSize;  ///< The second width (low) and height (high).
    q6isp::wire::sBTRect processing;
    q6isp::wire::sBTRect output;  ///< The filter's zoom window.
  };
  sReprocessWindows reprocessWindows_{};
  uint8_t reprocessDevicesDetached_ = 0;
  /// A replay's start put the devices on the dummy bus; the frame-timeout multiple it replaced.
  uint8_t replayDevicesDetached_ = 0;
  uint32_t watchdogBeforeReplay_ = 0;
  // The frame in reprocessing, while its steps run.
  CBuffer* reprocessRaw_ = nullptr;
  CBuffer* reprocessMeta_ = nullptr;
  q6isp::replay::HostRecord* reprocessRecord_ = nullptr;
  sReplayControl replay_{};
  sReplayControl replayPending_{};               ///< The control block of the request being taken.
  void* replayMetaAllocation_ = nullptr;         ///< What pInputHostMetaData was aligned from.
  void* replayRawAllocation_ = nullptr;          ///< What pInputRawData was aligned from.
  CBuffer* replayHostMeta_ = nullptr;            ///< The replayed frame's host metadata, retained.
  q6isp::replay::ConvertedFrame replayFrame_{};  ///< The replayed frame's converted fields.
  uint64_t replayRawFormat_ = 0;  ///< Sample size 16-23, packing 32-35, mode 36-39, compression 48.
  uint32_t replayWidth_ = 0;      ///< The replayed frame's raw width.
  uint32_t replayLines_ = 0;      ///< Its raw lines.
  uint32_t replayBytesPerLine_ = 0;  ///< And the bytes of each.
  int32_t replayInputSource_ = -1;   ///< The frame's input source: the replay input + 5.
  CTofVbdCtrlLoop tofVbdCtrlLoop_;
  uint8_t tofSequenceActive_ = 0;  ///< A sequence set plays.
  uint32_t tofBiasDebug_ = 0;      ///< Handed to the bias loop with every frame.

 public:
  // ---- end of cc-tof ----

  // ---- The projector of the core line (CImageCaptureCoreProjector.cpp) ----
  void ProjectorReset();
  void ProjectorInit();
  void ProjectorRelease();
  void ProjectorMetaUpdate(bool start);
  void ProjectorBrevantSignal(uint32_t state, uint32_t reason, uint32_t value);
  void ProjectorDeviceControl(bool on, uint32_t reason);
  void PDESafetyUpdate(uint32_t first, uint32_t second, uint64_t time);
  /// At a sensor frame start with a projector in state 4 or 5: the frame-time word, the
  /// configuration checks around the exposure trigger, the frame's control and the presence
  /// scanner's window.
  void ProjectorFrameStart();
  /// The projector's error interrupt's result through the safety filter.
  void ProjectorErrorFilter(uint32_t result);
  /// The projector control runs frames (its state 4 or 5).
  bool ProjectorStateActive() const;
  bool StrobeIsProjector() const { return strobe_ != nullptr && (strobeType_ & ~1U) == 4; }
  /// The flood frame of a manual start; the core line queues none.
  void ProjectorAddFloodFrame() {}

  // The projector control (projector/) over this filter's face (CImageCaptureCoreProjector.cpp,
  // which also holds the members above).
  q6isp::projector::CoreProjectorHost projectorHost{*this};
  q6isp::projector::CaptureProjector projector{projectorHost, q6isp::projector::Line::kCore};

 protected:
  friend class q6isp::projector::CoreProjectorHost;
  /// The exposure the projector's pulses run at, µs; 0xFFFFFFFF before one is set.
  uint32_t projectorExposureUs_ = 0xFFFF'FFFF;
  /// The sensor's frame time at the last projector frame start, µs.
  uint32_t projectorFrameTimeUs_ = 0;

 public:
  // Class statics: per-position discovery indexes, set-file versions, build identification.
  static sDiscoverIndexTables discoverIndex;
  static uint32_t setfileMainVersion[q6isp::core::kPositionCount];
  static uint32_t setfileSubVersion[q6isp::core::kPositionCount];
  static char fwVersion[32];
  static char fwLinkedTime[32];
  static char fwToolChain[32];
  static char fwRepositories[128];
  // The state machines' tables, each in its owner's file: flash (cc-ae), replay (cc-tof).
  static const sCFSMElem* const icFSMDefinitionFlash;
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
  /// The capture mode word (colour order, streaming mode, raw format, packing, compression,
  /// stream and compressed-raw flags: q6isp::stream_word) and the capture configuration word, as
  /// the capture configuration sets them.
  uint64_t captureModeWord_ = 0;
  uint64_t captureConfigWord_ = 0;
  uint32_t hdrSelector_ = 0;         ///< Selects the record's statistics mode word.
  uint32_t exposureResultMode_ = 0;  ///< The exposure result's mode word the filter keeps.
  /// The black-level blocks that records take while dynamic black level runs (per Bayer channel:
  /// averaged and latest, main and second readout).
  uint8_t dynamicBlackLevel_ = 0;
  std::array<std::array<uint32_t, 4>, 4> blackLevelBlocks_{};
  /// The white balance the next stream's first record starts from (the last frame's).
  uint8_t wbStored_ = 0;
  std::array<uint16_t, 4> wbGains_{};
  std::array<int16_t, 9> colourMatrix_{};
  q6isp::wire::sBTRect cropWindow_{};  ///< The filter's crop window (zoom).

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
  /// The white-balance-done flags: the results' first bytes and the flash sequence's signal.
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
  uint32_t motionErrorCount_ = 0;  ///< Input 7: the motion record's packet error count.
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
  uint32_t projectorState_ = 0;          ///< The projector control's state (2: stopping).
  CDMADrv* thumbnailDma_ = nullptr;      ///< Fetched at start, forgotten at stop.
  vrn::CmdToken stopToken_{};            ///< The stop command's held acknowledgement.

 private:
  // CommonInitialization's steps (CImageCaptureCore.cpp).
  void WorkAreasCreate();
  void DefaultsSet();
  void BootArgumentsRead();
  void DiscoveryIndexesClear();
  void KernelObjectsCreate();
  void QueuesCreate();
  void FirmwareStringsFill();
  // UpdateHostMetaData's gathering (core_host_metadata.cpp).
  q6isp::capture::sHostFrameSource HostSourceGather(const q6isp::sMetaData& record) const;
  void SensorReportGather(q6isp::capture::sHostSensorReport& report) const;
  void PowerGather(q6isp::capture::sHostFrameSource& source);
  void BracketLog(const q6isp::sMetaData& record, const q6isp::capture::sHostFrameSource& in) const;
  // MetaBufferGet's steps (core_frame_record.cpp).
  void RecordDefaultsFill(q6isp::sMetaData& record);
  void RecordRefresh(q6isp::sMetaData& record);
  float DecimationRatio(uint16_t frameRate) const;
  // NewFrameProcessing's steps (core_new_frame.cpp).
  void NewFrameRecordWrite(q6isp::sMetaData& record);
  void SifrDecide(q6isp::sMetaData& record);
  void FrameSkipApply();
  int ArmByMode(uint32_t mode);
  void HostMetaBufferPrepare(CBuffer* buffer, bool second);
  // OneFrameDone's and CaptureDataSend's steps (core_frame_done.cpp, core_send.cpp).
  void SplitPDTransition();
  void DmaOutputComplete();
  void PreviousRecordSend();
  void ProjectorFrameDone();
  void FrameErrorsReport();
  /// A replayed frame done: the next one of a looping replay, or the replay's end.
  void ReplayFrameDone();
  void LensShadingSend(CBuffer* metadata, const q6isp::sMetaData& record);
  void MainOutputPost(CBuffer* metadata, const q6isp::sMetaData& record,
                      const q6isp::core::sCoreFrameFlags& flags);
  int PostOn(size_t port, std::span<CBuffer* const> buffers, uint8_t length);
  void PostAndWait(size_t port, std::span<CBuffer* const> buffers, os::Timeout ticks,
                   const char* caller, bool emptyOnTimeout);
  // The handlers of the events and inputs (core_signals.cpp, core_inputs.cpp).
  void FrameEndHandle();
  /// A requested stop completed: the stream stopped, its buffers released, the stop answered.
  void StopComplete();
  void CaptureDmaDoneHandle();
  void FrameStartHandle();
  void MipiErrorHandle();
  void FrameDoneTimeoutHandle();
  void AxiErrorHandle();
  void ProjectorTimerHandle();
  void ExposureWordsHandle(uint32_t word0, uint32_t word1);
  void StreamPauseControl(uint32_t value);
  void WhiteBalanceInput(std::span<CBuffer*> buffers);
  void LensShadingInput(std::span<CBuffer*> buffers);
  void MotionInput(std::span<CBuffer*> buffers);
  void PauseAdvance();
  // Info's groups.
  void InfoCounters() const;
  void InfoDevices() const;
  // The auxiliary tasks' entries (core_tasks.cpp).
  static void CaptureStartTask();
  static void SensorBootTask();
  static void PeriscopRecoverTask();

  /// PostStreamingStart's message: its post does not wait.
  sCIOObjectCmd streamingStartMessage_{};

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
  uint8_t marginCheck_ = 1;  ///< GetVBlankMargin limits the bus writes.
  uint32_t statusWord_ = 0;  ///< Bit 0x4000: split readout enabled by an exposure set.
  static q6isp::CDynamicBlackLevel InitialBlackLevel();
  /// The raw pixel bits of the current configuration.
  unsigned RawBitsGet() const;
  /// The tuning pedestal of the record's tuning parameters; 0 without the service.
  int32_t TuningPedestalGet(const q6isp::sMetaData& record) const;
  /// Rings A, B and C of the frame, and section 7 of its host metadata.
  void BlackLevelRead(const q6isp::sMetaData& previous, bool sifrOn);
  q6isp::CDynamicBlackLevel blackLevel_ = InitialBlackLevel();
  q6isp::core::sCoreCalibration calibration_{};
  uint8_t afDone_ = 0;  ///< The flash sequence's focus-done flags.
  q6isp::ic::sCoreSyncState sync_;
  uint16_t groupFrameRate_ = 0;
  // The flash sequence both lines run (capture_flash_sequence.h), with this line's steps.
  template <typename>
  friend class capture_flash::FlashSequence;
  /// The general timer signals the flash step after `ms` milliseconds.
  void FlashTimerStart(uint32_t ms);
  /// Tells the lens controller to enter or leave the stabiliser's flash mode.
  void FlashStabiliserSwitch(uint32_t mode, bool enter);
  void FlashIdleFrameTail() {}
  bool FlashNoWhiteBalanceMode() const { return noWhiteBalanceMode_ != 0; }
  uint32_t FlashFrameRateGet() const { return frameRate_; }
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
