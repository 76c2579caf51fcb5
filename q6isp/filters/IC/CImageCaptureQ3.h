// The classic capture filter: one active object per camera channel that owns the channel's image
// sensor and its companion devices, receives the sensor's frames and hands them on. It is the
// framework filter behind the capture command interface `CICBase`: every setter posts a command
// message to this filter's task, whose command processor runs it at once (queries, driver calls)
// or copies it into a command record for the main state machine, which runs it in step with the
// frames.
//
// One class over one file a concern (this folder). The class is never instantiated by itself: its
// pure slots are the Q8 hardware layer's (CImageCaptureQ8, Q8/), and every other slot has its body
// in the file of the concern that owns it (the blocks below name them).
//
// Everything runs on the filter's task (or, for a wrapped filter, on its wrapper's task): no lock
// is taken. Interrupt handlers only store time codes and status words and signal semaphores.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/filters/Algorithm/3A/sAEMetaData.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/filters/IC/CImageCaptureQ3Projector.h"
#include "q6isp/filters/IC/CImageCaptureQ3Sched.h"
#include "q6isp/filters/IC/capture_face.h"
#include "q6isp/filters/IC/capture_flash.h"
#include "q6isp/filters/IC/capture_frame_state.h"
#include "q6isp/filters/IC/capture_settings.h"
#include "q6isp/filters/IC/command_queue.h"
#include "q6isp/filters/IC/group_sync.h"
#include "q6isp/filters/IC/ic_black_level.h"
#include "q6isp/filters/IC/ic_manual_exposure.h"
#include "q6isp/filters/IC/ic_properties.h"
#include "q6isp/filters/IC/ic_zoom_window.h"
#include "q6isp/filters/IC/projector/CaptureProjector.h"
#include "q6isp/filters/IC/projector/projector_records.h"
#include "vrn/core/CFSM.h"
#include "vrn/core/CFilter.h"
#include "vrn/core/CMsgQueue.h"
#include "vrn/os/os.h"

class CAutoFocusDevice;
struct sMotionDataMeta;
class CBuffer;
class CBufferPool;
class CDeviceDriver;
class CDMADrv;
class CImageCaptureAEMultiQ;
class CImageCaptureQ3;
class CImageSensor;
class CISPTimer;
class CLPDPQ8;
class CMipiCsi2;
class CNVStorage;
class CNVStorageSection;
class COisDevice;
class CPool;
class CSensorInterface;
class CSensorTuningParam;
class CSMBusController;
class CStrobeDriver;
class CTOFSensor;
class COisModelDrv;
struct _clkblk;
struct sCImageSensorConfig;
struct sSensorHDRInfo;
namespace q6isp {
struct sAEMetaData;
struct sMetaData;
struct sMetaDataWindows;
}  // namespace q6isp
struct sUpdateUnit;

/// The position system's field end-stop calibration as the capture filter hands it between a
/// command and the actuator's calibration: 68 bytes, passed whole.
struct sCICApsFieldCalibration {
  std::byte bytes[68];
};
static_assert(sizeof(sCICApsFieldCalibration) == 68);
enum eDMAPixelFormat : uint32_t;

namespace q6isp::capture {

/// The roles of the 30 semaphores of the task's wait list, in their order, and the 31st, which is
/// only acquired and returned. Their handling is the frame path's; the handlers that signal them
/// are named beside each.
enum class eICSemaphore : uint8_t {
  kHandshakeA,         ///< The frame hand-shake record's first: the receiver's answer.
  kHandshakeB,         ///< Its second: statistics skipped.
  kAxiError,           ///< The AXI error ISR.
  kSifError,           ///< The sensor-interface ISR.
  kMipiError,          ///< The MIPI receiver's callback, the fake-error property.
  kSifGoRequest,       ///< A go request of the sensor interface.
  kSifNotArmed,        ///< A frame met an unarmed sensor interface.
  kRvsync,             ///< Rising vertical sync: frame start.
  kSideBandWarning,    ///< Side-band data warning.
  kSideBandData,       ///< Side-band data.
  kFvsync,             ///< Falling vertical sync: frame end.
  kFrameDone,          ///< Source done or DMA done.
  kFlashTimer,         ///< The flash timer.
  kOisMachine,         ///< The stabiliser state machine.
  kOisLoopRate,        ///< The stabiliser loop rate.
  kFrameDoneTimeout,   ///< The frame-done watchdog expired.
  kOisSample,          ///< A stabiliser sample.
  kFocus,              ///< The focus timer.
  kCapturePrepDone,    ///< "Capture_start" ended.
  kApsMachine,         ///< The closed-loop focus machine.
  kApsSample,          ///< A closed-loop focus sample.
  kSideBandInError,    ///< A side-band input error.
  kStrobeError,        ///< The strobe's error line.
  kHardware23,         ///< Kept for the Q8 layer.
  kProjector,          ///< The projector's timer and interrupts.
  kBufferRelease,      ///< A buffer came back.
  kSensorBootDone,     ///< "SensorBootTask" ended.
  kTofFrameSyncTimer,  ///< The time-of-flight frame-sync timer.
  kHardware28,         ///< Kept for the Q8 layer.
  kHardware29,         ///< Kept for the Q8 layer.
  kSpare,              ///< The 31st: acquired and returned, never waited on.
};
inline constexpr size_t kWaitSemaphoreCount = 30;
inline constexpr size_t kSemaphoreCount = 31;

/// The deferred commands' records are the framework's message-queue entry (sEntry, 200 bytes,
/// whose argument copy holds the message's argument area from the camera channel on).
inline constexpr size_t kCommandRecordSize = sizeof(sEntry);
/// A deferred command's argument copy: the area from the channel on, then, in the copy's last
/// bytes, the token of a deferred acknowledgement (codes 16 and 166), which no message reaches.
inline constexpr size_t kCommandTokenOffset = sizeof(sEntry::Command::arguments) - 8;
constexpr size_t LongestCommandArguments() {
  size_t longest = 0;
  for (const CICCommandRow& row : kCICCommands) longest = row.size > longest ? row.size : longest;
  return longest - sizeof(uint32_t);
}
static_assert(kCommandRecordSize == 200 && LongestCommandArguments() <= kCommandTokenOffset);
static_assert(sizeof(vrn::CmdToken) <= 8);

/// The pending focus updates: 8 entries of 1,168 bytes with a FIFO of depth 8.
inline constexpr int kPendingFocusCount = 8;
inline constexpr size_t kPendingFocusSize = 1168;

/// One entry of the per-mode characterisation table: the sensor's noise model (16 bytes, code 59)
/// and the two ISO words (code 60; word 0 is the ISO base that code 61 answers).
struct sICSensorModeEntry {
  std::byte noiseModel[16];
  uint32_t iso[2];
};
static_assert(sizeof(sICSensorModeEntry) == 24 && offsetof(sICSensorModeEntry, iso) == 16);
inline constexpr size_t kSensorModeCount = 13;

/// The host-metadata section directory's size: 62 entries of 12 bytes.
inline constexpr size_t kHostMetaSectionCount = 62;
inline constexpr size_t kHostMetaSectionEntrySize = 12;

/// The exposure sequence area, bytes.
inline constexpr size_t kSequenceAreaSize = 16040;
/// The multi-step focus record, bytes.
inline constexpr size_t kMultiStepFocusSize = 92;
/// The side-band area, bytes.
inline constexpr size_t kSideBandAreaSize = 3840;

/// Camera positions 0-5: the size of every per-position table.
inline constexpr size_t kPositionCount = 6;

/// "Capture_start"'s argument.
struct sCapturePrepRecord {
  ::CImageCaptureQ3* filter;
  uint32_t argument;
  bool restart;
};
static_assert(sizeof(sCapturePrepRecord) == 16 && offsetof(sCapturePrepRecord, restart) == 12);

/// A ring of the stabilisation and focus code: `N` entries and a scale.
template <typename T, size_t N>
struct sICRing {
  std::array<T, N> entries;
  float scale;
  uint32_t index;
};

/// Sensor boot states.
enum class eSensorBoot : uint32_t { kNotBooted, kBooting, kBooted };

}  // namespace q6isp::capture

class CImageCaptureQ3 : public CMultiFilter, public CICBase, public CCaptureFilterFace {
 public:
  using eICSemaphore = q6isp::capture::eICSemaphore;
  /// A deferred command's handler: (filter, code, argument length, argument copy).
  using CommandHandler = sEntry::Handler;

  /// Builds the base with one channel, 12 inputs, 14 outputs and 12 pools; creates no kernel
  /// object (CommonInitialization does, from the Q8 constructor).
  CImageCaptureQ3(CObject* parent, const char* name, int priority, unsigned long channel);
  ~CImageCaptureQ3() override;

  CImageCaptureQ3(const CImageCaptureQ3&) = delete;
  CImageCaptureQ3& operator=(const CImageCaptureQ3&) = delete;

  // ---- Virtual slots, in their order ----
  // Framework slots (SpecialFn, Info, BufferPool: capture_debug.cpp, ic-props; the processors:
  // the frame path, ic-frame).
  uint64_t SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) override;
  int Info() const override;

 protected:
  void SetupExecute() override;
  void TearDownExecute() override;
  int BufferPool(size_t index, CBufferPool* pool) override;
  void Started() override;
  void Stopped() override;
  void BufferProcessor(size_t input, std::span<CBuffer*> buffers,
                       std::span<std::byte> extra) override;

 public:
  void DataProcessor(size_t input, std::span<std::byte> payload) override;
  /// The command processor (capture_command_processor.cpp). Public: a wrapper calls it for its
  /// member filter from its own task.
  int CmdProcessor(int code, size_t length, size_t replyCapacity, void* arguments) override;
  int SignalProcessor(os::Semaphore semaphore) override;

  // CICBase's start and stop: the task, then each channel in ascending order.
  int Start() override;
  int Stop() override;
  /// Runs the task (6,144-byte stack, the 30 semaphores) and the framework set-up.
  virtual int Run();
  // Rebased from the system-wide camera channel to the filter's channel index.
  int BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) override;
  int BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) override;
  int BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) override;
  virtual int ChannelStart(unsigned long channel);
  virtual int ChannelStop(unsigned long channel, int timeout);
  // Codes 89 and 90 through the command path.
  int PropertyWrite(unsigned long channel, unsigned int property, unsigned int value) override;
  int PropertyRead(unsigned long channel, unsigned int property, unsigned int* value) override;
  /// The sensor interface's input and output DMAs' descriptions.
  virtual void DMAInfo(unsigned long unused) const;
  virtual CImageSensor* SensorGet() const { return sensor_; }
  virtual void SensorPoweredSet(bool powered) { sensorPowered_ = powered; }
  /// ic-props (capture_properties.cpp).
  virtual int ChannelReset();
  // ic-frame (capture_streaming.cpp).
  virtual int CaptureDataStart(unsigned int argument, bool restart);
  virtual int StartStreaming();
  // ic-wrap (capture_wrapped.cpp).
  virtual int StartStreamingSlaveVUpdate(uint32_t frameRate);
  virtual int StartStreamingSlave(unsigned int frameLength, unsigned int exposure,
                                  unsigned int gain);
  // ic-frame.
  virtual int CaptureDataStartExecute(unsigned int argument, bool restart);
  // ic-hw (the hardware face).
  int AttachDevice(eDeviceType type, CDeviceDriver* driver) override;
  /// The deferred path (capture_command_processor.cpp).
  virtual int CmdProcessorCommon(int code, size_t length, size_t replyCapacity, void* arguments);
  // The Q8 layer (ic-hw).
  virtual bool IsSifrFrameDisableInDMA() = 0;
  // ic-frame.
  virtual int SifBinParamGet(unsigned int* horizontal, unsigned int* vertical);
  // The Q8 layer (ic-hw).
  virtual CDMADrv* GetThumbOutputDMA() = 0;
  /// Creates the kernel objects, queues and machines and sets the defaults (capture_lifecycle.cpp).
  virtual void CommonInitialization();
  // ic-frame (host_metadata*.cpp).
  virtual void HostMetadataSectionInit();
  // capture_lifecycle.cpp.
  virtual void Initialization();
  virtual void DeInitialization();
  // ic-frame (capture_frame*.cpp).
  virtual void NewFrameProcessing(uint32_t mode);
  virtual int OneFrameDone();
  // ic-sched (exposure schedule).
  virtual int AEUpdateSplitAndEnque(q6isp::sAEMetaData* result, bool force,
                                    sUpdateUnit* projectorUnit, unsigned int* projectorExposure,
                                    sUpdateUnit* settingsUnit);
  // ic-frame.
  virtual int CaptureDataConfig();
  virtual int CaptureDataSend(CBuffer* metadata);
  virtual int CaptureDataSend2Stat(CBuffer* ignored, CBuffer* raw);
  virtual int CaptureDataSend2AFEProc(CBuffer* metadata);
  // The Q8 layer (ic-hw): buffers, and the replay hooks, which answer no replay on this line.
  virtual int RawBufferRequest(bool request) = 0;
  virtual int RawImageProcessIOSetup() = 0;
  virtual int RawImageProcessSizeSetup() = 0;
  virtual int RawInputTrigger() = 0;
  virtual int RawProcessingDone() = 0;
  virtual int ReplayFrameMetaInputSetup() = 0;
  virtual int ReplayFrameRawInputSetup() = 0;
  virtual int ReplayFrameTrigger() = 0;
  virtual int ReplayTriggerSIFRFrame() = 0;
  virtual int ReplayStart() = 0;
  virtual int ReplayStop() = 0;
  int ReplayGetDMAInputIndex() override = 0;
  // ic-frame.
  virtual int SetOutputSize(const sCImageSensorConfig* config, unsigned short width,
                            unsigned short height);
  // The Q8 layer (ic-hw).
  virtual int SensorInterfaceGo(int index) = 0;
  virtual int SensorInterfaceUnArm() = 0;
  // ic-props (capture_properties.cpp): answers the value read, or the write's status.
  virtual unsigned int PropertyAccess(unsigned int property, unsigned int value, bool write);
  // The Q8 layer (ic-hw).
  virtual int InputSourceGet(int mode) = 0;
  virtual uint32_t RawHeightGet(uint32_t height) = 0;
  virtual int InitSifrBuffer() = 0;
  // ic-hw (shared discovery).
  virtual int SensorDiscover();
  virtual int FakeSensorDiscover(uint64_t index, const char* name, const void* table,
                                 uint32_t fakeId);
  virtual int AutoFocusDiscover(uint64_t index, const char* name, const void* table,
                                unsigned long channel);
  virtual int StrobeDiscover(uint64_t index, const char* name);
  virtual int NVStorageDiscover(uint64_t index, const char* name);
  virtual int LEDDiscover(uint64_t index, const char* name);
  virtual int ProcessNVStorage();
  // The Q8 layer (ic-hw).
  virtual int InstallDevices() = 0;
  virtual int InterruptsRegister() = 0;
  virtual int InterruptsControl(bool enable, int index) = 0;
  virtual int InterruptsUnregister() = 0;
  virtual int CheckDestinations(unsigned tries) = 0;
  virtual bool CheckBusySource() = 0;
  // ic-wrap (the wrapped filter's exposure hooks).
  virtual void UpdaetAEParameters(q6isp::sAEMetaData* destination,
                                  const q6isp::sAEMetaData* source);
  // The Q8 layer (ic-hw).
  virtual int VisionResizeSetup() = 0;
  virtual int SifCompressedSizeProcess(CBuffer* hostMeta) = 0;
  virtual int AFEProcSetup(const q6isp::sMetaData* meta) = 0;
  // ic-frame.
  virtual int CaptureDataStop(bool projectorOff);
  // The Q8 layer (ic-hw).
  virtual int SensorInterfaceGo2(int index) = 0;
  virtual int PDMGetParams(void* out, unsigned long parts, const q6isp::wire::sBTRect* crop) = 0;
  // ---- end of the virtual slots ----

  // ---- CICBase: the graph's and the controller's calls (capture_command_interface.cpp) ----
  CObject* FilterObjectGet() override { return this; }
  int Command(q6isp::eCICCmd code, q6isp::sCICCommandArea& area) override;
  int HwInfoGet(unsigned long channel, q6isp::sCICHwInfo* info, bool flag) override;
  int SensorInfoGet(unsigned long channel, q6isp::sCICSensorInfo* info) override;
  int ConfigurationGet(unsigned long channel, unsigned int configuration,
                       sCICConfigurationGet* record, eContextSwitchConfiguration context) override;
  int ConfigurationCurrentGet(unsigned long channel, unsigned int* index) override;
  /// Waits at most `timeoutMs`; a time-out is logged and answered 0xFFFFFFFF.
  int CaptureStop(unsigned long channel, unsigned int timeoutMs) override;
  /// Waits for the machine to take the mode while the stream's frames start; once none has started
  /// for StreamingModeQuietMilliseconds, the wait is logged and answered -1.
  int StreamingModeSet(unsigned long channel, uint32_t mode, bool flag) override;
  /// The least a streaming-mode caller waits for a frame to start, in milliseconds: two frames at
  /// two frames a second, for a stream whose frame rate is fast or not known.
  static constexpr uint32_t kStreamingModeAnswerWaitMs = 1'000;
  /// The frame-done watchdog's span of the stream, and at least kStreamingModeAnswerWaitMs.
  int StreamingModeQuietMilliseconds() const;
  /// Records trace event 361, then posts code 8.
  int StreamingStart(unsigned long channel) override;
  /// Posts code 195 and does not wait: one may be outstanding.
  int PostStreamingStart(unsigned long channel) override;
  int RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode) override;
  int PDAFInfoGet(unsigned long channel, int index, PDAF::Sensor* sensor) override;
  CImageSensor* ImageSensorGet() override { return sensor_; }
  CAutoFocusDevice* FocusActuatorGet() override { return focus_; }
  COisDevice* StabiliserGet() override { return ois_; }
  CStrobeDriver* StrobeGet() override { return strobe_; }
  void* LensDataGet() override;
  void LensControllerSet(CLensController* controller) override;
  void RailFlagSet(unsigned long channel, bool on) override;

  // ---- Construction and lifecycle (capture_lifecycle.cpp, capture_tasks.cpp) ----
  /// Returns every pending focus update to its pool and flushes both exposure queue sets.
  void PendingControlFlush();
  void SensorPowerOn();
  void SensorPowerOff();
  /// The two auxiliary tasks' entries: "Capture_start" and "SensorBootTask".
  static void CapturePrepTask();
  static void SensorBootTask();
  /// Runs CaptureDataStartExecute(argument, restart) on "Capture_start", which signals the
  /// capture-preparation semaphore when it is done; when that task cannot be spawned, runs it on
  /// the calling task and signals the semaphore all the same.
  void CapturePrepStart(unsigned int argument, bool restart);
  /// The semaphore of a role.
  os::Semaphore SemaphoreGet(eICSemaphore role) const;
  /// The 30 semaphores of the wait list.
  std::span<const os::Semaphore> WaitSemaphoresGet() const;

  // ---- Command processor (capture_command_processor.cpp, capture_direct_*.cpp) ----
  /// The completion of the main machine's command event: a refused record returns to the pool,
  /// and a deferred acknowledgement it carries is given.
  static void CmdRejected(void* filter, int result);
  /// The machine's answer to a capture start: one it does not take waits for the stop to end.
  static void CaptureStartAnswered(void* filter, int result);
  /// Gives the deferred acknowledgement a deferred command's record carries (codes 16 and 166).
  virtual void CommandRecordAcknowledge(const void* argumentCopy);
  /// Gives the acknowledgement that `token` holds back; a wrapped filter's tokens are its
  /// group's, whose task took the command.
  virtual void TokenAcknowledge(vrn::CmdToken token) { CmdAcknowledge(token); }
  /// The record offered to the main machine by the last command event.
  sEntry* CurrentCommandGet() const { return commands_.Current(); }
  CMsgQueue* ReadyQueueGet() const { return commands_.Ready(); }
  CMsgQueue* PendingQueueGet() const { return commands_.Pending(); }
  CPool* CommandPoolGet() const { return commands_.Pool(); }
  /// Gives the acknowledgement that StreamingStart (8) or WaitDeviceReady (213) holds back.
  void StreamingStartAcknowledge();
  void WaitDeviceReadyAcknowledge();
  /// Whether a deferred command's record asks to run at the next command step (its apply-now
  /// flag, argument byte 8), rather than to wait for a trigger.
  static bool CommandRunsNow(const sEntry& record) {
    return record.command.arguments[kApplyNowByte] != std::byte{0};
  }
  /// The lens controller that the graph handed over; null before.
  CLensController* LensControllerGet() const { return lensController_; }
  bool StrobeIsProjector() const { return strobe_ != nullptr && (strobeType_ & ~1U) == 4; }
  bool StrobeIsTofEmitter() const { return strobe_ != nullptr && strobeType_ == 12; }
  /// Whether all rails of the camera position are on; true without a power supply.
  bool PositionPowered() const;
  /// Whether a replay runs: the replay machine is out of its idle state.
  bool ReplayActive() const;
  /// The per-mode table's entry of a sensor configuration (its binning, HDR and quadra form).
  size_t SensorModeOf(uint32_t configuration) const;

  /// The apply-now flag's byte in a command's argument area.
  static constexpr size_t kApplyNowByte = offsetof(q6isp::sCICCommandArea, applyNow);

  // The deferred commands' handlers of the capture command handlers (ic-props), by code.
  static void CmdTrigger(void* filter, int code, size_t length, const void* arguments);
  static void CmdReset(void* filter, int code, size_t length, const void* arguments);
  static void CmdConfigurationSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdCaptureSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdCaptureConfig(void* filter, int code, size_t length, const void* arguments);
  static void CmdFocusPositionSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdStreamingModeSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdExposureTimeSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdInitExposureTimeSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdAGCSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdSDGCSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdDGCSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdFrameRateSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdTestPatternConfig(void* filter, int code, size_t length, const void* arguments);
  static void CmdWarmStartupSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdSifConfig(void* filter, int code, size_t length, const void* arguments);
  static void CmdSetfileInfoSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdLSCTableSourceSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdInitFrameRateSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdExposureGainSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdExposureGainProjectorSet(void* filter, int code, size_t length,
                                          const void* arguments);
  static void CmdSetImageOrientation(void* filter, int code, size_t length, const void* arguments);
  static void CmdPreviewStreamSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdQudraFullResCaptureEnable(void* filter, int code, size_t length,
                                           const void* arguments);
  static void CmdStatsUseSlinForBLC(void* filter, int code, size_t length, const void* arguments);
  static void CmdQuadraFullResCaptureConfig(void* filter, int code, size_t length,
                                            const void* arguments);
  static void CmdCapturePrepare(void* filter, int code, size_t length, const void* arguments);
  static void CmdAFStatConfig(void* filter, int code, size_t length, const void* arguments);
  static void CmdMultiCamFOVDeltaSet(void* filter, int code, size_t length, const void* arguments);
  // The stabiliser and closed-loop focus hooks' handlers (ic-sched).
  static void CmdOisActuatorSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdOisParamSet(void* filter, int code, size_t length, const void* arguments);
  static void CmdApsActuatorSet(void* filter, int code, size_t length, const void* arguments);

  // The state machines' tables, each in the file of its owner: the main machine and the focus,
  // context-switch and stabiliser machines (ic-sched), the flash sequence (ic-hw), replay (ic-hw,
  // which answers no replay on this line).
  static const sCFSMElem icFSMDefinition[];
  /// The flash sequence both lines run (capture_flash_sequence.h).
  static const sCFSMElem* const icFSMDefinitionFlash;
  static const sCFSMElem icFSMDefinitionFocus[];
  static const sCFSMElem icFSMDefinitionCS[];
  static const sCFSMElem icFSMDefinitionContexts[];
  static const sCFSMElem icFSMDefinitionOIS[];
  static const sCFSMElem icFSMDefinitionAPS[];
  static const sCFSMElem icFSMDefinitionReplay[];

  // Per-position tables of the class: where discovery continues, and the set-file versions.
  static sDiscoverIndexTables discoverIndex;
  static uint32_t setfileMainVersion[q6isp::capture::kPositionCount];
  static uint32_t setfileSubVersion[q6isp::capture::kPositionCount];
  // The firmware's strings, read by the host metadata.
  static char fwVersion[32];
  static char fwLinkedTime[32];
  static char fwToolChain[32];
  static char fwRepositories[128];

  // ---- ic-props: command handlers, properties and debug output ----
  // The deferred handlers above, the two direct window commands and SpecialFn (ic_handlers.cpp,
  // ic_exposure_handlers.cpp, ic_special_functions.cpp); the property table (ic_properties.cpp);
  // Info, BufferPool, MIPI recovery, the binned defect table, the script commands and the channel
  // reset (ic_debug_output.cpp, ic_service.cpp); the staged windows (ic_zoom_window.cpp); the
  // dynamic black level and the linearisation curves (ic_black_level_step.cpp).
  /// The defaults of this block's state, set by CommonInitialization.
  void PropsDefaultsSet();
  /// Code 95, also called directly by the command processor.
  void ProcessZoomUpdate(const q6isp::sZoomParam* zoom);
  /// Code 98, also called directly.
  static void CmdProcWindowSizeSet(void* filter, int code, size_t length, const void* arguments);
  /// A capture reset's windows for the configuration's size.
  void InitProcWindow(unsigned short width, unsigned short height);
  /// At each frame start with a metadata record: applies the first stage.
  void UpdateZoomParam();
  void UpdateProcWindow();
  /// At each rising sync: the frame's black levels and white-level gain.
  void ComputeBLC();
  void HDRSlinCurveUpdate(const sSensorHDRInfo* info);
  /// Restarts the capture after a MIPI receiver error.
  void MipiErrorRecovery();
  /// Converts a defect table to 2 × 2 binned coordinates in place.
  void UpdateDPCForSIFBinning(sCImageSensorStaticDefecTableInfo* table);
  /// Codes 123 and 121.
  static int CmdSensorSecureBootSeqSet(void* filter, int code, size_t length,
                                       const void* arguments);
  static int CmdAFTestScriptSet(void* filter, int code, size_t length, const void* arguments);
  /// One script line as numbers (mode 0 integers, 10 floats): the index of the last field read.
  static int ParseScriptCmd(char* line, void* out, int maxCount, int mode);
  q6isp::sICPropertySettings& PropertySettingsGet() { return properties_; }
  q6isp::sICCommandSettings& CommandSettingsGet() { return commandSettings_; }
  q6isp::CZoomStaging& ZoomStagingGet() { return zoomStaging_; }
  q6isp::CDynamicBlackLevel& BlackLevelGet() { return blackLevel_; }
  /// The flash sequence's completion gives code 166's held acknowledgement.
  void CapturePrepareAcknowledge();
  /// The task's wait list, the one Run hands to the task, and its length (30).
  const os::Semaphore* SemaphoreListGet(unsigned int* count) const;
  /// The strobe is a projector (kinds 4 and 5).
  bool ProjectorAttached() const;
  /// The sensor as a time-of-flight sensor, or null.
  CTOFSensor* TimeOfFlightSensor() const;

 protected:
  q6isp::sICPropertySettings properties_{};
  q6isp::sICCommandSettings commandSettings_{};
  q6isp::CZoomStaging zoomStaging_{};
  q6isp::CDynamicBlackLevel blackLevel_{};
  // The capture configuration `capture_` is in the shared section.
  // What the command handlers write beside the capture settings.
  q6isp::wire::sBTRect imageRegion_{};  ///< The configuration's image data region.
  q6isp::wire::sBTRect captureRect_{};
  q6isp::wire::sBTRect regionRect_{};
  uint8_t captureConfigured_ = 0;  ///< Code 6.
  int16_t initialAnalogGain_ = -1;
  uint32_t initialFrameRate_ = 0;    ///< The exposure command's, 8.8.
  uint32_t initExposureTimeUs_ = 0;  ///< Code 20.
  uint32_t initFrameRate_ = 0;       ///< Code 88.
  struct sFrameSkipping {
    uint16_t interval;
    uint16_t working;
    uint16_t counter;
  } frameSkip_{};  ///< Property 0x509.
  uint32_t errorRecoveryCount_ = 0;
  // The manual commands' scratch results (the HDR-ratio request is in the shared section).
  q6isp::sAEMetaDataExt aeManual_{};
  q6isp::sAEMetaDataIR aeManualExtended_{};
  uint32_t busSelection_ = 0;  ///< Property 0x599.
  uint32_t boundPools_ = 0;    ///< Buffer pools bound to the filter's ports.
  /// The presence scanner's window value that SpecialFn 0x20180118 sets for the projector.
  uint32_t brevantWindowValue_ = 0;
  /// A replay from a store that property 0x53E requests.
  struct sStoreReplay {
    const char* path;
    uint8_t source;
    uint32_t secondWord;
    uint32_t frameCount;
    uint8_t requested;
  } storeReplay_{};

 private:
  // SpecialFn's families (ic_special_functions.cpp).
  uint64_t SpecialFlags(uint64_t a, uint64_t b, uint64_t c);
  void SpecialBrevantWindow(uint64_t a, uint64_t b, uint64_t c);
  void SpecialProjectorDebug(uint64_t a, uint64_t b);
  /// The exposure filter's stream pause (0x30000001) or resume (0x30000000) on pin 0.
  void StreamPauseMessagePost(uint32_t word);
  // The manual exposure commands' steps (ic_exposure_handlers.cpp).
  std::optional<q6isp::sAEMetaData> FrameExposureGet();
  const sCImageSensorConfig* SensorCurrentConfig() const;
  void ManualSubmit(q6isp::sAEMetaData& record, bool haveFrame);
  void ManualGainSet(int code, const void* arguments);
  uint32_t ProjectorExposureUs(uint32_t exposureUs) const;
  void SecondReadoutSet(q6isp::sAEMetaData& record, const q6isp::sSecondReadoutPlan& plan,
                        uint16_t analogGain, uint16_t sensorDigitalGain, uint16_t ispGain);
  void ExposureGainFinish(q6isp::sAEMetaData& record,
                          const std::optional<q6isp::sAEMetaData>& frame);
  /// Code 166's acknowledgement while the flash sequence runs.
  vrn::CmdToken capturePrepareToken_{};
  // The staged windows' steps (ic_zoom_window.cpp).
  void FrameWindowsCarry(q6isp::sMetaData& m, int shift);
  static void AltCropSet(q6isp::sMetaDataWindows& windows, const q6isp::wire::sBTRect& crop);
  bool InputWindowChanges(const q6isp::sMetaData& m) const;
  void ApplyInputWindow(q6isp::sMetaData& m);
  void ReadOutWindowSet(q6isp::sMetaData& m, const q6isp::wire::sBTRect& window);
  void SecondReadoutTrack(q6isp::sMetaData& m);
  void OutputDmaWindowSet(const q6isp::wire::sBTRect& window, uint32_t rawHeight);
  void SifCropSet(q6isp::sMetaData& m, const q6isp::wire::sBTRect& window, uint32_t rawHeight);
  void ApplyScalerCrop(q6isp::sMetaData& m);
  void ApplyBackEndWindows(q6isp::sMetaData& m);
  void ApplySplitPDCrop(q6isp::sMetaData& m);
  /// The sensor interface's binning of a window, as the capture start sets it.
  void BinningApply(uint32_t width, uint32_t height);
  // The black level's steps (ic_black_level_step.cpp).
  int32_t TuningBlackAdjustment(const q6isp::sMetaData& record) const;
  int32_t BlackLevelSample(q6isp::sMetaData& record);
  static q6isp::sMetaData* RecordOf(const CBuffer* metadata);
  /// The current host-metadata buffer's raw black-level section, or null.
  std::byte* BlackLevelSectionGet();
  /// The RVSYNC count: +1 each frame start.
  uint32_t RvsyncCountGet() const { return frameTimes_.frameStartCount; }
  // Info's groups (ic_debug_output.cpp).
  void InfoFramePath() const;
  void InfoDevices() const;
  struct PropertyRow;
  static const PropertyRow* PropertyRowFind(uint32_t id);
  uint32_t PropertyProjectorGuard();
  uint32_t PropertyMipiErrorInject(uint32_t count);
  uint32_t PropertyMetaDataSection(uint32_t id, bool write);
  uint32_t PropertyHdrRatio(uint32_t ratio, bool write);
  uint32_t PropertyFrameSkipping(uint32_t value, bool write);
  uint32_t PropertyOisCalibration(uint32_t value);
  uint32_t PropertyWarmStartKeep(uint32_t value, bool write);
  uint32_t PropertyBioCapReplay();
  uint32_t PropertyDeviceReset(uint32_t device);
  void SensorBootReset();
  /// "SensorBootTask"; false when it could not be spawned.
  bool SensorBootSpawn();
  uint32_t PropertySplitPD(uint32_t value, bool write);
  uint32_t PropertyBusSelect(uint32_t value, bool write);
  uint32_t PropertyProjectorOptions(uint32_t value, bool write);
  uint32_t PropertyDebugPrint(uint32_t value, bool write);
  uint32_t PropertyStrobeSetting(void (CStrobeDriver::*setter)(uint32_t), uint32_t value,
                                 const char* text);
  uint32_t PropertyStrobeLimit(uint32_t (CStrobeDriver::*setter)(unsigned short, unsigned short),
                               uint32_t value, const char* text);

 public:
  // ---- end of ic-props ----

  // ---- ic-frame: metadata record, frame path, streaming start and stop, host metadata ----
  // The frame record (capture_frame_record.cpp).
  /// Makes the next frame's record current: a copy of the last one, or defaults for a stream's
  /// first.
  void MetaBufferGet();
  /// Releases every buffer the filter holds for frames.
  void MetaBufferRelease();
  /// The address of `section` inside a host-metadata buffer that starts at `hostMetadata`.
  void* MetaDataOffsetGet(const void* hostMetadata, unsigned long section) const;
  // The host metadata (capture_host_metadata.cpp).
  /// The header and per-buffer resets of a buffer just taken from pool 5.
  void HostMetaBufferPrepare(CBuffer* buffer);
  /// The per-frame fill; a null buffer only clears the record's flash duration.
  void UpdateHostMetaData(CBuffer* hostMetadata);
  void ComputeCameraCalData();
  const q6isp::HostMetaDataLayout& HostMetaLayoutGet() const { return hostMetaLayout_; }
  /// Property 0x502: one section on or off; the directory is laid out again.
  bool HostMetaSectionEnable(unsigned section, bool on);
  // The frame path (capture_signals.cpp, capture_inputs.cpp, capture_new_frame.cpp,
  // capture_frame_done.cpp).
  static void FakeMipiErrCallBack(unsigned long unused, void* filter);
  int MiscBufferRequest();
  void BuffersRelease();
  void UpdateAFDelayedList();
  void UpdateMetaData(q6isp::capture::sTimeSensitiveUpdate* update);
  void ProcessAtSOF();
  // The capture modes (capture_modes.cpp), called by the main machine, which uses no result.
  int DMAModeGo();
  int DMAOTFModeGo();
  int OTFModeGo();
  int SifDMAModeGo();
  int StandbyModeGo();
  int SkipOneFrameGo();
  int ReadyToArm(bool dma);
  /// The power-up's frame state: no frame buffers, the filter's own hand-shake record, RVSYNC
  /// counters at -1 so that the first sync gives 0, `startupFrames` first frames.
  void StreamStatePowerUp(int32_t startupFrames);
  /// A stream's start: its first record is built from defaults.
  void StreamStateReset();
  /// The host-metadata buffer of the frame in work; null without one.
  CBuffer* CurrentHostMetaBufferGet() const { return held_.hostMetadata; }
  // Start and stop (capture_start.cpp, capture_streaming.cpp, capture_stop.cpp).
  void CaptureDataReset();
  int StartDeviceStreaming(unsigned int frameLength, unsigned int exposure, unsigned short gain);
  void OutOfSyncErrorRecoverStart();
  void UpdateCoolDownState();
  /// The frame hand-shake record the filter's messages carry (FSMPowerUp points it at its own).
  void FrameInfoRecordSet(q6isp::wire::sFrameExtraInfo* record) { frameInfo_ = record; }
  q6isp::wire::sFrameExtraInfo* OwnFrameInfoGet() { return &ownFrameInfo_; }
  /// The output size in the hand-shake record.
  void HandshakeOutputSizeSet(uint32_t width, uint32_t height);
  /// The output height << 8 with compressed output, else 0.
  uint32_t CompressedHeightWordGet() const;
  /// The split phase-detection block of a record.
  void SplitPDBlockFill(q6isp::sMetaData& record);
  /// The exposure filter's pause (low 28 bits 0) or resume request.
  void StreamPauseRequest(uint32_t word);

 protected:
  q6isp::capture::sFramePathState frame_;
  q6isp::capture::sHeldBuffers held_;
  q6isp::capture::sStreamPause pause_;
  q6isp::wire::sFrameExtraInfo ownFrameInfo_{};
  q6isp::wire::sFrameExtraInfo* frameInfo_ = &ownFrameInfo_;
  q6isp::HostMetaDataLayout hostMetaLayout_ = q6isp::capture::HostMetadataSectionInit({});
  q6isp::capture::sPowerStore powerStore_;
  q6isp::capture::sCalibrationPoint calibrationPoint_;
  /// The record the next one copies; null builds the next from defaults.
  q6isp::sMetaData* templateRecord_ = nullptr;
  /// Section 33 is on when the camera's power supply exists.
  bool powerSupplyPresent_ = false;
  /// The AXI status words that the AXI interrupt stores: front-end and back-end reads, the front
  /// end's two writes, the back end's write and two more.
  std::array<uint32_t, 7> axiErrors_{};
  /// The sensor keeps its configuration across a warm start.
  uint8_t sensorConfigRetained_ = 0;

 private:
  // The steps of the frame path.
  int SignalFrameEdges(os::Semaphore semaphore);
  int SignalErrors(os::Semaphore semaphore);
  int SignalDevices(os::Semaphore semaphore);
  void FallingSync();
  void DmaDone();
  void RisingSync();
  void NotArmed();
  void MipiError();
  void SifError();
  void FrameDoneTimeout();
  void AxiErrors();
  void CapturePrepDone();
  void ProjectorTimer();
  void SensorBootDone();
  void OisLoopRateSignal();
  void BandwidthRefresh();
  void TraceTrigger();
  void StreamPauseStep();
  void WatchdogRestart(uint32_t frameRate);
  void AwbInput(CBuffer* result, CBuffer* companion);
  void LensShadingInput(CBuffer* buffer);
  void MotionInput(CBuffer* buffer);
  /// Appends one motion record to the motion section of the current host-metadata buffer.
  void MotionSampleAppend(const sMotionDataMeta& record);
  void FirstFrameSettings(const uint32_t* words);
  void NewFrameRecordFields();
  uint32_t DataSourceOfFrame() const;
  void QuadraFrame();
  void HdrCurvesAtSOF(q6isp::sMetaData& record, uint32_t mode);
  void SecondReadoutMark();
  uint32_t ModeEvent(uint32_t mode) const;
  bool VisionResizeWanted() const;
  void SplitPDReadout();
  void SplitPDMetaData();
  void ProjectorFrameMeta();
  void FrameSend(CBuffer* metadata);
  void DisarmOutputDma();
  void StampRecord(q6isp::sMetaData& record);
  int PostFrame(size_t port, std::span<CBuffer* const> buffers);
  void PostAndWait(size_t port, std::span<CBuffer* const> buffers, os::Timeout ticks,
                   const char* caller);
  void LensShadingFeedback(CBuffer* metadata, q6isp::sMetaData& record);
  q6isp::capture::sFrameDefaults FrameDefaultsGather(const sCImageSensorConfig* config) const;
  q6isp::capture::sFrameRefresh FrameRefreshGather() const;
  q6isp::capture::sHostFrameSource HostSourceGather(const q6isp::sMetaData& record);
  void StrobeReportGather(q6isp::capture::sHostStrobeReport& report) const;
  void ModuleReportGather(q6isp::capture::sHostSensorReport& report);
  void SplitPDPrint(const q6isp::sMetaData& record) const;
  void ServicesGather(q6isp::capture::sHostFrameSource& in);
  void ServiceSectionsFill(std::span<std::byte> buffer);
  void CaptureGeometryStart(const sCImageSensorConfig& config);
  void SensorConfigurationStart(const sCImageSensorConfig& config);
  void ReceiverStart(const sCImageSensorConfig& config, unsigned int argument);
  void MipiLinkStart(const sCImageSensorConfig& config, unsigned int argument);
  void FrameRateStart(const sCImageSensorConfig& config);
  void FirstExposureStart(const sCImageSensorConfig& config);
  void SecondReadoutStart(const sCImageSensorConfig& config);
  void SensorInterfaceStart();
  void SideBandConfigure();
  void SideBandStop();
  void BlackLevelStart(const sCImageSensorConfig& config);
  void StreamResume();
  void StreamPause(bool debug);
  void ReleaseHeld(CBuffer*& buffer);

  q6isp::capture::sFrameDefaults defaultsScratch_{};
  q6isp::capture::sFrameFocusValues focusValues_{};

 public:
  // ---- end of ic-frame ----

  // ---- ic-sched: exposure schedule, focus movement, the machines' actions ----
  // The exposure schedule (CImageCaptureQ3AE*.cpp over exposure_schedule.h). `unused` is the
  // pin's word; `fromWrapper` is handed on and not read.
  int AeControl(unsigned long unused, void* result, bool fromWrapper);
  int AeControlRegular(unsigned long unused, void* result, bool fromWrapper);
  int AeControlSequence(unsigned long unused, void* result, bool fromWrapper);
  int AeControlRepeatIREnque(unsigned long unused, void* result, bool fromWrapper);
  int AEUpdateSplitAndEnqueDropBKT(q6isp::sAEMetaData* result, bool unused);
  int AEUpdateTrigger(bool risingSync);
  int AEUpdateSplitAndEnqueRepeatingIR(q6isp::sAEMetaDataIR* result);
  int AEUpdateRepeatingIRexp(q6isp::sAEMetaDataIR* result);
  int AEUpdateRepeatingIRVsize(q6isp::sAEMetaDataIR* result);
  int AEUpdateCancelRepeatingIR(q6isp::sAEMetaDataIR* result);
  int AERepeatingIRLeadingEntries(q6isp::sAEMetaDataIR* result, sUpdateUnit* lead,
                                  sUpdateUnit* next, bool cancel);
  int SplitAEIRLeadingBKT(q6isp::sAEMetaDataIR* result, sUpdateUnit* first, unsigned int* exposure,
                          sUpdateUnit* next);
  void AdjustExposure(q6isp::sAEMetaData* result, bool compensateGain);
  uint32_t AdjustExposure(unsigned int exposure, unsigned int frameLength);
  void AdjustExposureHelper(unsigned int* exposure, unsigned short* gain, unsigned int frameLength,
                            bool compensateGain, unsigned short flags, bool splitPD);
  void AdjustAEGains(q6isp::sAEMetaData* result);
  void AdjustAEGainsHelper(unsigned short* analog, unsigned short* second, unsigned short* third,
                           unsigned short minimumSecond, float ceiling);
  uint32_t GetMinExposure(unsigned int config);
  uint32_t GetMaxExposure(unsigned int config);
  void GetEitParams(q6isp::sAEMetaDataExt* result, const q6isp::EITUpdateParams* entry,
                    unsigned int currentFocusPosition, const q6isp::ProjectorMode* projector,
                    const q6isp::sAEStrobeEntry* strobe);
  void SaveEitParams(q6isp::sAEMetaData* out, const q6isp::sAEMetaData* current,
                     unsigned short flags, unsigned int restoreExposure);
  void SaveExposureParams(q6isp::sAEMetaData* out, const q6isp::sAEMetaData* in);
  void CaptureRequestProcess();
  /// The microseconds left before the sensor latches an update of `type`; 0xFFFFFFFF for no
  /// limit. Registered with the sensor's bus controller.
  static uint32_t GetVBlankMargin(void* filter, eDeviceI2CUpdateType type);
  q6isp::ic_exposure::ExposureSchedule& ScheduleGet() { return schedule_; }

  // The main machine (CImageCaptureQ3FSM.cpp): state procedures and actions.
  static int FSMPowerUp(void* owner, int repeat);
  int FSMCmdMore(int repeat);
  int FSMCmdProcessor(int repeat);
  int FSMProcessOneFrame(int repeat);
  int FSMOneFrameDone(int repeat);
  int FSMReset();
  int FSMTearDown();
  int FSMStart();
  int FSMEventQueueCmd();
  int FSMEventQueueAndExeCmd();
  int FSMEventExeCmd();
  int FSMSifDMAInGO();
  int FSMReProcesingDone();
  int FSMStopped();
  int FSMStopping();
  int FSMStoppedOTF();
  int FSMStopStreaming();
  int FSMAbort();
  int FSMEventFVInIdle();
  int FSMEventStopInIdle();
  int FSMRisingVsync();
  int FSMDMAModeGo();
  int FSMOTFModeGo();
  int FSMDMAOTFModeGo();
  int FSMStandbyModeGo();
  int FSMSIFDMAModeGo();
  int FSMSkipFrame();
  int FSMEventAckReady();
  int FSMEventAckReadyDMA();
  int FSMEventAckReadyMIPIError();
  int FSMEventMipiError();
  int FSMEventMipiRecovery();
  int FSMEventFrameDoneTimeout();
  int FSMEventStoppingFocusSettled();
  int FSMEventStoppingAckReady();
  /// Posts `event` to the main machine.
  int MainEventPost(int event);
  // The stop's steps that both stop paths share.
  void RestartFrameDoneTimer(uint32_t milliseconds);
  void DeferStopAcknowledgement();
  /// A paused stream restarts before it stops (at most its minimum pause late).
  void PauseRestartForStop(const char* who);
  /// A frame is being captured: one is in processing and, in the direct-memory modes, its raw
  /// buffer is held for the output DMA. A frame that went to standby there for want of a raw
  /// buffer has nothing left to finish.
  bool FrameInCapture() const;
  void StopStreaming();
  void ProcessStopped();
  q6isp::capture::sMultiStepFocus& FocusRecord() {
    return *reinterpret_cast<q6isp::capture::sMultiStepFocus*>(multiStepFocus_);
  }

  // Focus movement (CImageCaptureQ3Focus*.cpp).
  int AfControl(unsigned long unused, void* result);
  void FocusPositionUpdate(uint16_t position);
  int ProcessAFSensitiveUpdate(q6isp::capture::sTimeSensitiveUpdate* update);
  uint32_t StartMoveToPosition(uint16_t target, bool finalMove);
  /// Parks the lens for a stop; the main machine hears the park done (event 26) either way.
  void ParkLensForStop();
  uint32_t PrepareToMove(uint16_t target, bool finalMove, uint8_t* final, uint32_t* nextPosition,
                         uint16_t* nextFraction, uint32_t* stepDelay);
  void GetNextMove(uint32_t* nextPosition, uint16_t* nextFraction, uint32_t* stepDelay);
  int FSMFocusMovement2Next();
  int FSMFocusMovement2ParkDone();
  int FSMFocusMovementDone();
  int FSMFocusStandby2Inf(int repeat);
  static void TimerISRCallBack(uint64_t expirations, void* filter);
  void AFMultistepVCMReset();
  void FocusInit();
  void FocusStart();
  void FocusDeinit();
  void FocusDriverInitCheck();
  void FocusDriverReset();
  void SignalFlashAFDone(bool done);
  /// The frames until a move to the update's target has settled; starts the move.
  uint32_t FocusSettleCount(const q6isp::capture::sTimeSensitiveUpdate& update);
  void FocusTimerStart(uint32_t periodNs);

  // The sensor-mode context switch (CImageCaptureQ3CS.cpp).
  int FSMEventNormal2LowLight();
  int FSMEventNormal2QudraFullRes();
  int FSMEventNormal2HighFPS();
  int FSMEventQudraFullRes2Normal();
  int FSMEventLowLigth2Normal();
  int FSMEventLowLigth2HighFPS();
  int FSMEventLowLightHighFPS2LowLight();
  int FSMEventHighFPS2Normal();
  int FSMEventAEHighFPS2Normal();
  int FSMContextSwitchInit();
  int FSMEventContextSwitchFsync();
  int FSMEventContextSwitchCompleted();
  int FSMEventContextSwitchStop();
  int ContextSwitchInit();
  int SensorConfigurationSwitch();
  int ContextSwitchAEUpdate(const sCImageSensorConfig* old, const sCImageSensorConfig* next);
  /// Asks the sensor; true when a switch is needed. `out` gets the configuration it names.
  bool ContextSwitchQuery(uint32_t from, uint32_t to, uint32_t* out) const;
  /// Records the switch, takes the new configuration's frame rate when asked, requests it.
  void ContextSwitchRequest(uint32_t from, uint32_t to, bool withRate);
  void FlashSwitchDonePost();
  static uint16_t BinningFactor(const sCImageSensorConfig& config);
  /// A sequence's entries clamped again in the new configuration.
  void ContextSequenceExpand();

  // Stabilisation and closed-loop focus hooks (CImageCaptureQ3OIS.cpp).
  int OisSignalProcess(COisDevice* stabiliser);
  int ApsSignalProcess(CAutoFocusDevice* focus);
  static void OisTimerISRCallBack(uint64_t expirations, void* filter);
  void OisLoopRateAdjust(uint32_t rate);
  void OisStop();
  int FSMSOisEventProcessNext();
  int FSMSOisEventNextDropped();
  int FSMSOisEventHallReady();
  int FSMSApsEventProcessNext();
  int FSMSApsEventNextDropped();
  int FSMSApsEventSensorReady();
  void FieldEndstopCalibration(sCICApsFieldCalibration* record);
  void FieldEndstopCalibrationSet(const sCICApsFieldCalibration* record);
  int CameraAlignmentCalibrationDataSet(const void* record);
  void CameraOisExtendedStrokeSet(bool extended);
  void TriggerOisModeSwitchEnter(uint32_t mode);
  void TriggerOisModeSwitchExit();
  void TilvarBoostModeProcess();
  void NoGelDetection();
  /// The raw actuator command's steps; its result.
  int OisActuatorSet(const void* arguments);
  void OisFlashModePost(uint32_t mode, bool enter);
  /// Marks section 0 of the host-metadata buffer in hand: the stabiliser was set by hand.
  void MarkHostMetaStabiliserSet();

 protected:
  friend class Q3ScheduleHost;
  Q3ScheduleHost scheduleHost_{*this};
  q6isp::ic_exposure::ExposureSchedule schedule_{scheduleHost_, aeQueues_};
  q6isp::ic_exposure::ImageSensorTiming sensorTiming_;
  uint8_t vblankMarginOn_ = 1;        ///< The margin switch; the wrappers may turn it off.
  uint16_t latchWindowOverride_ = 0;  ///< Non-zero: the latch window ends 8 lines early.
  uint8_t frameDropped_ = 0;          ///< A frame was dropped in the current one.
  uint8_t exposureLogging_ = 0;       ///< The infrared camera logs each applied row.
  uint8_t csPending_ = 0;             ///< A result waits in a context slot.
  /// The reset's error counters beside sifErrorCount_ and notArmedCount_: their producers count
  /// them, the reset reports and clears all six.
  uint32_t motionPacketErrors_ = 0;
  uint32_t lpdpErrors_ = 0;
  uint32_t projectorErrors_ = 0;
  uint32_t throttleFlag_ = 0;
  uint32_t projectorState_ = 0;  ///< 2 after a stop.
  vrn::CmdToken stopToken_{};    ///< The stop's acknowledgement, given when it has stopped.
  /// Of ispTimers_: the focus timer, taken at the start with a focus actuator.
  static constexpr size_t kFocusTimer = 0;
  /// The sensor's largest analogue gain, read when the sensor is installed.
  uint8_t boostRequested_ = 0;  ///< The command processor sets it with boostModeRequest_.
  uint32_t boostModeRequest_ = 0;
  uint32_t boostModeApplied_ = 0;
  uint32_t oisRunState_ = 4;  ///< 4 stopped, 0 running.
  CISPTimer* oisTimer_ = nullptr;
  COisModelDrv* oisModel_ = nullptr;  ///< Nothing gives the classic filter one.
  uint64_t oisDroppedTicks_ = 0;
  uint64_t apsDroppedTicks_ = 0;
  uint32_t oisTickCount_ = 0;
  uint8_t oisLoopRestart_ = 0;
  float cameraAlignment_[3] = {};
  uint8_t oisExtendedStroke_ = 0;
  /// Gel detection: two rings of samples, their sums, the frame counter and thresholds.
  int32_t gelSums_[2] = {};
  uint32_t gelFrameCounter_ = 0;
  uint32_t gelFrameThreshold_ = 0;
  uint32_t gelThresholdUm_ = 0;
  uint8_t gelDetected_ = 0;
  uint32_t gelRingIndex_ = 0;
  // Focus movement.
  uint16_t pendingFocusCount_ = 0;
  uint8_t fastMove_ = 0;
  uint8_t flashAFDone_ = 0;
  uint8_t fineFocus_ = 1;
  uint8_t newFrameProcessed_ = 0;    ///< The new-frame processing of the current frame has run.
  uint8_t frameRateTransition_ = 0;  ///< Reset by a focus result that moves the lens.
  static constexpr int kFlashFocusUpdate = 6;  ///< "FSMFlash"'s focus-update event.
  // The sensor-mode context switch: the switch record.
  uint32_t csFrom_ = 0;
  uint32_t csTo_ = 0;
  uint32_t csCountdown_ = 0;
  uint8_t csSavedState_ = 0;
  uint8_t csSequence_ = 0;
  uint8_t csRestore_ = 0;
  uint32_t csSavedExposure_ = 0;
  uint32_t csSavedExposureUs_ = 0;
  uint32_t csSavedFrameLength_ = 0;
  uint16_t csSavedGains_[3] = {};
  uint32_t csAppliedFrameLength_ = 0;  ///< Saved on the way to quad full resolution.
  uint8_t highFpsStep_ = 0;
  uint32_t currentContext_ = 0;
  uint32_t idleFrameCount_ = 0;
  q6isp::sAEMetaDataExt* csResult_ = nullptr;  ///< Two context slots.
  uint32_t csFramesUsed_ = 0;                  ///< Of the stored sequence before the switch.
  uint8_t flashWaitsForExposure_ =
      0;                          ///< The flash request waits for the exposure (the flash sets it).
  uint8_t hdrConfiguration_ = 0;  ///< The configuration switched to is an HDR one.
  uint8_t mipiSettleOffset_ = 0;  ///< Added to a configuration's lane-speed byte.

 public:
  // ---- end of ic-sched ----

  // ---- ic-hw: the hardware face, discovery, flash, sensor-interface arming ----
  /// Installs the simulated sensor `id`: 0xBEEF the dummy sensor, 0 refused (answers 0), any
  /// other a probe of the simulated-sensor table. Answers the table index.
  int InstallFakeSensor(uint32_t id);
  /// The reset's discovery: calibration memory, the sensor's start-up, focus, strobe, LED; only
  /// while the devices are not initialised and the bus works.
  void DevicesDiscover();

 protected:
  /// A new sensor's capture configuration: configuration 0, the sensor interface reset, the raw
  /// output size of the sensor's first mode.
  void CaptureConfigurationRestart();

  // The flash sequence's steps of this line (CImageCaptureQ3Flash.cpp).
  template <typename>
  friend class capture_flash::FlashSequence;
  /// The stabiliser's flash mode through its mode switch.
  void FlashStabiliserSwitch(uint32_t type, bool enter);
  /// An idle frame start powers the photometer's rail.
  void FlashIdleFrameTail();
  bool FlashNoWhiteBalanceMode() const { return false; }
  /// The current record's frame rate, 8.8.
  uint32_t FlashFrameRateGet() const;
  /// Starts the flash timer for `ms` milliseconds.
  void FlashTimerStart(uint32_t ms);

  /// The request's own words beside the flash command's (flashParams_), and the flash words the
  /// frame path reports with each frame.
  capture_flash::sFlashRequest flashRequest_{};
  capture_flash::sFlashFrameWords flashWords_{.strengthRatio = 256,
                                              .ratioBase = 256,
                                              .flashStage = capture_flash::kStageIdle,
                                              .whiteBalanceStage = capture_flash::kStageIdle,
                                              .focusStage = capture_flash::kStageIdle};
  uint8_t mainFlashArmed_ = 0;
  uint64_t preflashStartTime_ = 0;  ///< Time codes.
  uint64_t preflashEndTime_ = 0;

 public:
  // ---- end of ic-hw ----

  // ---- ic-proj: projector control, safety and scripts ----
  // The projector control (projector/) over this filter's face (CImageCaptureQ3Projector.cpp,
  // which also holds the members below).
  void ProjectorReset();
  void ProjectorInit();
  void ProjectorRelease();
  int ProjectorPowerOn();
  int ProjectorPowerOff();
  /// Code 139: off at the next frame check, and the strobe locked down.
  void ProjectorForceOff();
  int ProjectorLUTUpdate(const q6isp::ProjectorMode* request, uint32_t index, uint32_t value);
  int ProjectorSeqCreate(bool arm);
  void ProjectorSafetyQuery(uint32_t* state, uint32_t* switchOffs, uint32_t* words,
                            uint64_t ignored);
  /// The flood frame of a manual start, queued only while one is pending.
  void ProjectorAddFloodFrame();
  /// A sensor frame start with a projector strobe: the configuration check around the exposure
  /// trigger, the frame's entry played (unless infrared brackets own the frames) and the
  /// presence scanner's window.
  void ProjectorFrameStart();
  /// Code 122: a script from host memory; 0, 0xFFFFFFFB (bad parameters) or 0xFFFFFFFF.
  static int CmdProjectorScriptSet(void* filter, int code, size_t length, const void* arguments);

  q6isp::projector::ClassicProjectorHost projectorHost{*this};
  q6isp::projector::CaptureProjector projector{projectorHost, q6isp::projector::Line::kClassic};

 protected:
  friend class q6isp::projector::ClassicProjectorHost;
  /// The exposure the projector's pulses run at, µs; 0xFFFFFFFF before one is set.
  uint32_t projectorExposureUs_ = 0xFFFFFFFF;
  /// A manual start's flood frame: its result record and whether one is due.
  q6isp::sAEMetaData floodResult_{};
  uint8_t floodPending_ = 0;

 public:
  // ---- end of ic-proj ----

  // ---- ic-wrap: the wrapped filter's streaming and exposure hooks ----
  /// The group roles, sync tag and focus frame skipping that a camera-group wrapper sets.
  q6isp::ic::sGroupSyncFields& GroupSyncGet() { return groupSync_; }
  const q6isp::ic::sGroupSyncFields& GroupSyncGet() const { return groupSync_; }

 protected:
  q6isp::ic::sGroupSyncFields groupSync_{};

 public:
  // ---- end of ic-wrap ----

 protected:
  // ---- Identity and devices (AttachDevice fills the devices) ----
  uint64_t channel_;   ///< The system-wide camera channel of the filter's channel 0.
  uint64_t position_;  ///< The camera position (0-5): indexes every per-position table.
  CImageSensor* sensor_ = nullptr;
  CAutoFocusDevice* focus_ = nullptr;
  COisDevice* ois_ = nullptr;
  CStrobeDriver* strobe_ = nullptr;  ///< Owned.
  /// The strobe's kind, as discovery found it: 4 and 5 a projector, 12 a time-of-flight emitter.
  uint32_t strobeType_ = 0;
  /// The sensor's basic module information, recorded at discovery.
  struct SensorDiscovery {
    uint8_t flagA;
    uint8_t flagB;
    uint32_t sensorType;
    uint8_t flagC;
  } sensorDiscovery_{};
  CSMBusController* bus_ = nullptr;
  CLPDPQ8* lpdp_ = nullptr;
  CMipiCsi2* mipi_ = nullptr;
  CSensorInterface* sensorInterface_ = nullptr;
  CDMADrv* sifOutputDma_ = nullptr;
  CDMADrv* sifInputDma_ = nullptr;
  CDeviceDriver* frontEndDevice_ = nullptr;

  // ---- Kernel objects ----
  std::array<os::Semaphore, q6isp::capture::kSemaphoreCount> semaphores_{};
  _clkblk* frameDoneTimer_ = nullptr;  ///< The frame-done watchdog.
  _clkblk* flashTimer_ = nullptr;
  std::array<CISPTimer*, 3> ispTimers_{};
  intptr_t resource_ = 0;  ///< Held for the filter's life; nothing locks it.

  // ---- Queues and pools ----
  /// The deferred commands' pool, ready and pending queues and current record.
  q6isp::capture::CaptureCommandQueue commands_;
  CPool* pendingFocusPool_ = nullptr;
  CFifo* pendingFocus_ = nullptr;
  std::array<CImageCaptureAEMultiQ*, 2> aeQueues_{};

  // ---- State machines ----
  fsm::Machine* fsm_ = nullptr;  ///< "FSM".
  fsm::Machine* fsmFlash_ = nullptr;
  fsm::Machine* fsmFocus_ = nullptr;
  fsm::Machine* fsmCS_ = nullptr;
  fsm::Machine* fsmCSs_ = nullptr;
  fsm::Machine* fsmOis_ = nullptr;
  fsm::Machine* fsmAps_ = nullptr;
  fsm::Machine* fsmReplay_ = nullptr;

  // ---- Work areas ----
  q6isp::capture::sICSensorModeEntry* sensorModes_ = nullptr;  ///< 13 entries.
  std::byte* hostMetaSections_ = nullptr;  ///< 62 entries of 12 bytes (ic-frame's records).
  std::byte* sequenceArea_ = nullptr;      ///< 16,040 bytes.
  std::byte* multiStepFocus_ = nullptr;    ///< 92 bytes, with a focus actuator.
  std::array<q6isp::capture::sICRing<uint32_t, 9>, 3> wordRings_{};
  std::array<q6isp::capture::sICRing<uint16_t, 250>, 2> sampleRings_{};
  std::array<std::byte, q6isp::capture::kSideBandAreaSize> sideBand_{};
  uint32_t sideBandIndex_[2] = {};

  // ---- Lifecycle flags ----
  uint8_t running_ = 0;
  uint8_t initialised_ = 0;
  q6isp::capture::eSensorBoot sensorBoot_ = q6isp::capture::eSensorBoot::kNotBooted;
  uint8_t sensorPowered_ = 0;
  uint8_t capturePrepInTask_ = 1;
  q6isp::capture::sCapturePrepRecord capturePrep_{};
  /// 0 idle, 1 started, 2 done.
  uint32_t captureStartTask_ = 0;
  bool startStreamingWhenReady_ = false;
  /// The task state a capture start found: one that the started machine refuses leaves it so.
  uint32_t captureStartTaskBefore_ = 0;
  /// A capture start that came while the machine was still stopping: it runs once the stop ends.
  bool startAfterStop_ = false;
  uint64_t streamingStartTime_ = 0;  ///< Time code of the last streaming start.
  uint8_t traceTrigger_ = 0;
  uint8_t traceTriggerNext_ = 1;

  // ---- The hardware face's records (the face's overrides are ic-hw's) ----
  sCaptureFrameTimes frameTimes_{};
  sCaptureLineState lineState_{};
  sCaptureModule module_{};  ///< The storage, LED, dummy sensor and tuning (owned) found.

  /// The capture configuration: sizes, crops, rates and the start's settings (ic-frame's record).
  q6isp::capture::sCaptureSettings capture_{};

  // ---- The frame record, as the frame path keeps it (ic-frame) ----
  int32_t frameCount_ = 0;                   ///< Frames processed since the start.
  CBuffer* currentMetaBuffer_ = nullptr;     ///< The current frame's metadata buffer.
  q6isp::sMetaData* currentMeta_ = nullptr;  ///< Its record; null without a frame.
  uint32_t hostMetaSize_ = 0;                ///< A host-metadata buffer's bytes (MetaDataSizeGet).
  uint8_t hostMetaInitialised_ = 0;          ///< The section directory is built.
  uint16_t focusSettleCount_ = 0;            ///< Frames a focus move still settles (ic-sched).

  // ---- Defaults that CommonInitialization sets for the other concerns ----
  uint32_t watchdogFrames_ = 4;
  uint32_t oisLoopRate_ = 1000;      ///< Hz.
  float sensorTemperature_ = 25.0F;  ///< Degrees Celsius.
  float moduleTemperature_ = 25.0F;  ///< Of the focus and projector paths.
  int32_t projectorModeWord_ = -1;
  uint8_t countDroppedFrames_ = 1;
  float zoomRatios_[4] = {2.0F, 0.5F, 2.0F, 0.5F};
  uint32_t replayOptions_ = 1;
  uint8_t replayThroughSifDma_ = 1;
  uint8_t perFrameProperties_[36] = {};
  uint8_t streamingMode_ = 0;

  // ---- What the direct commands store, for the concerns that read it ----
  uint32_t registerBankOpMode_ = 0;      ///< 91.
  uint8_t strobeNtcEnable_ = 0;          ///< 38.
  uint8_t highFpsAf_ = 0;                ///< 81.
  uint8_t restoreAe_ = 0;                ///< 82.
  uint8_t metaNvmEnabled_ = 0;           ///< 86: the sensor's NVM travels in the host metadata.
  uint32_t metaNvmSize_ = 0;             ///< 86: its size.
  uint8_t powerOutputForced_ = 0;        ///< 107.
  uint32_t powerOutputValue_ = 0;        ///< 107.
  uint32_t apsOverride_ = 0;             ///< 112.
  uint8_t apsByte_ = 0;                  ///< 125, 126.
  uint8_t sbsEnable_ = 0;                ///< 186.
  uint8_t visionRawResize_ = 0;          ///< 190.
  uint8_t previewScaler_ = 0;            ///< 197.
  uint8_t videoHdr_[2] = {};             ///< 210: the flag and its copy.
  uint8_t moduleInfoRead_ = 0;           ///< 26: since the last sensor install.
  uint8_t deviceDebugRaised_ = 0;        ///< 9 lowers the devices' debug levels when set.
  uint8_t flashRequested_ = 0;           ///< 36, cleared by 9.
  q6isp::sCICFlashParam flashParams_{};  ///< 36: the seven flash parameters.
  uint32_t strobeMaxLoad_ = 0;           ///< 36: the strobe's maximum load.
  uint8_t torchOn_ = 0;                  ///< 33, 35.
  uint64_t torchOnTime_ = 0;             ///< Time codes.
  uint64_t torchOffTime_ = 0;
  uint32_t captureNowCount_ = 0;      ///< 154: requests counted.
  uint8_t captureNowInProgress_ = 0;  ///< 154.
  uint8_t quadraFullRes_ = 0;         ///< The quadra full-resolution mode (153's handler).
  q6isp::sCameraCalibrationData calibration_{};  ///< 198.
  uint8_t calibrationValid_ = 0;                 ///< 198.
  /// 202: the frame property bytes, the reflow parameters (2 × count bytes) and the count.
  struct UBCaptureProperties {
    uint8_t properties[12];
    uint8_t reflow[24];
    uint8_t count;
  } ubCapture_{};
  /// 68: the sensor interface's error count, two further interface counters and two of the filter
  /// (the hardware layer counts them).
  uint32_t sifErrorCount_ = 0;
  uint32_t interfaceErrorCount_[2] = {};
  uint32_t filterErrorCount_[2] = {};
  q6isp::wire::sBTRect cameraControlRoi_{};  ///< 200: copied into the frame metadata.
  /// 192: the replay request (the message's first 64 bytes from the channel on), and whether a
  /// loop-back replay runs.
  std::byte replayRequest_[64] = {};
  uint8_t replayLoopBack_ = 0;
  uint32_t notArmedCount_ = 0;            ///< Frames that met an unarmed sensor interface.
  uint32_t errorCounterSelector_ = 0;     ///< 2 keeps a short start-stop quiet.
  q6isp::wire::sBTRect zoom1xFesCrop_{};  ///< 94: the 1x front-end crop.
  uint16_t sensorBlackLevel_ = 0;         ///< 182: the sensor's black level.
  /// 83 and the HDR-ratio property: the current frame's exposure record (its 8,008 bytes) with a
  /// new ratio, as the schedule takes it.
  q6isp::sAEMetaDataExt hdrRatioRequest_{};
  ProjectorSpec projectorSpec_{};   ///< 140, 146: the driver's, as last read.
  uint32_t lastMailboxStatus_ = 0;  ///< 147: the projector's last mailbox status.

 private:
  // CommonInitialization's steps.
  void ClearFrameWork();
  void ReadBootArguments();
  void CreateCommandQueues();
  void AcquireSemaphores();
  void ReturnSpareSemaphore();
  void CreateUpdateQueues();
  void FirmwareStringsFill();

  // The direct commands: one row a code over the one dispatcher, each family in its file.
  struct DirectCall;
  struct DirectRow;
  struct StateCommands;      // capture_direct_state.cpp
  struct SensorCommands;     // capture_direct_sensor.cpp
  struct FocusCommands;      // capture_direct_focus.cpp
  struct StrobeCommands;     // capture_direct_strobe.cpp
  struct StorageCommands;    // capture_direct_storage.cpp
  struct RecordCommands;     // capture_sensor_records.cpp
  struct ProjectorCommands;  // capture_direct_projector.cpp
  struct WindowCommands;     // capture_direct_windows.cpp
  struct HookCommands;       // capture_direct_hooks.cpp
  static std::span<const DirectRow> StateRows();
  static std::span<const DirectRow> SensorRows();
  static std::span<const DirectRow> FocusRows();
  static std::span<const DirectRow> StrobeRows();
  static std::span<const DirectRow> StorageRows();
  static std::span<const DirectRow> RecordRows();
  static std::span<const DirectRow> ProjectorRows();
  static std::span<const DirectRow> WindowRows();
  static std::span<const DirectRow> HookRows();
  // The records of commands 2 and 26, with a sensor.
  void ConfigurationFill(uint32_t configuration, uint32_t context, sCICConfigurationGet& out);
  void HardwareInfoFill(bool withSerial, q6isp::sCICHwInfo& out);
  void FocusInfoFill(q6isp::sCICHwInfo& out);
  void StrobeInfoFill(bool withSerial, q6isp::sCICHwInfo& out);
  static const DirectRow* DirectRowOf(int code);
  /// Posts the area as command `code` and waits at most `timeout`; 0, or -1 when it ran out.
  int PostArea(q6isp::eCICCmd code, q6isp::sCICCommandArea& area, const vrn::CmdWait& wait);

  // ---- Command interface state ----
  /// PostStreamingStart's message: its post does not wait.
  sCIOObjectCmd streamingStartMessage_{};
  /// The acknowledgements that StreamingStart and WaitDeviceReady hold back.
  vrn::CmdToken streamingStartToken_;
  vrn::CmdToken waitDeviceReadyToken_;
  vrn::CmdToken replayToken_;
  CLensController* lensController_ = nullptr;
  bool railFlag_ = false;
  uint64_t firstChannel_;  ///< The system-wide camera channel of the filter's channel 0.
};
