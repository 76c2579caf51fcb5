// What the processing graph calls of the two capture lines: the capture filter's interface
// `CICBase` and the wrappers that hold one capture filter per camera. The capture lines build them;
// the graph creates the wrappers through its creation table and reaches every operation through
// these virtual slots, so it needs none of their code. Filter operations that post a command wait
// for its acknowledgement and answer its status, 0 on success. The channel controller's commands
// are one implementation (capture_commands.cpp) over the command table of q6isp/filters/IC: a
// capture filter answers them all through its one Command slot.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "q6isp/filters/IC/capture_configuration.h"
#include "q6isp/wire/geometry.h"
#include "vrn/core/CFilter.h"

class CAutoFocusDevice;
class CBuffer;
class CBufferPool;
class CDistDrv;
class CDistMultiDrv;
class CImageSensor;
class CLensController;
class COisDevice;
class CObject;
class CPipe;
class CStrobeDriver;
struct sAWBReflowParam;
struct sCICAgileFreqArrayTotal;
struct sCICChargePumpFreq;
struct sCICCmdSensorCurrentChargePumpFreqSet;
struct sCICCmdSensorCurrentMipiFreqSet;
struct sCICCmdSensorCurrentPixFreqSet;
struct sCICCurrCfgChargePumpTotal;
struct sCICCurrCfgMIPITotal;
struct sCICCurrentAgileFreqArray;
struct sCICCurrentChargePump;
struct sCICCurrentMipi;
struct sCICCurrentPix;
struct sCICLpdpFreq;
struct sCICMipiFreq;
struct sCICOisStatus;
struct sCICPixFreq;
struct sCICSensorTemp;
struct sCImageSensorStaticDefecTableInfo;
struct sCIspCmdChSensorFPDCGet;
struct sCIspCmdMultiCamSessionStatus;
struct sCIspMultiCamSlaveConfig;
struct sCIspStaticDPCData;
struct sSensorNoiseModel;
namespace PDAF {
struct Sensor;
}
namespace q6isp {
enum class eCICCmd : uint32_t;
struct ProjectorMode;
struct sCameraCalibrationData;
struct sCICCaptureNowOptions;
struct sCICCmdDistortionData;
struct sCICCmdDistortionInfo;
struct sCICCommandArea;
struct sCICFlashParam;
struct sCICFocusConfig;
struct sCICFocusSoftLandingConfig;
struct sCICHwInfo;
struct sCICInfo;
struct sCICMasterParams;
struct sCICNVStorageInfo;
struct sCICPowerSupplyInfo;
struct sCICProjectorTemp;
struct sCICSensorInfo;
struct sMultiCamZoomCmdParam;
struct sZoomParam;
namespace wire {
struct sProjectorUsage;
}  // namespace wire
}  // namespace q6isp

/// The capture line's context-switch configuration selector.
enum eContextSwitchConfiguration : uint32_t;
// The capture line's selectors, which its subsystem enumerates.
enum eCICDevice : uint32_t;  ///< 1: the focus driver.
enum eCICErrorSource : uint32_t;
enum eCICManualFrameRateMode : uint32_t;
enum eCICQudraFullCaptureMode : uint32_t;
enum eCICStillCapturePrepareType : uint32_t;
enum ePreviewStreamSel : uint32_t;  ///< Which stream feeds the preview, 0 to 3.
enum eProcWindow : uint32_t;        ///< 4: the face-detection window.
enum eReplayInputOption : uint32_t;
enum eFEPixelFormat : uint32_t;
enum eImageSensorBinningType : uint32_t;
using eFEPixelPackType = uint32_t;
using eDMACompandExpandType = uint32_t;
/// The register-bank mode of capture, frame history and statistics.
using eBankOpMode = uint32_t;
// ConfigurationGet's answer, sCICConfigurationGet, is the capture filters' record.

/// The capture filter's special functions (CObject::SpecialFn(0, selector, value, 0)) that the
/// channel controller calls.
namespace cic_special {
/// Turns the proximity sensing off; the value is 0, or kProximityOffMarker for a non-zero word.
inline constexpr uint64_t kProximityOff = 0x5058'4F46;
inline constexpr uint64_t kProximityOffMarker = 0x4D52'4B31;
}  // namespace cic_special

/// One argument of a capture command's setter, in the order of its command's row (kCICCommands):
/// a value, a pointer into the poster's memory, a record copied whole, or a field that the
/// filter answers in and the setter copies back once the command is acknowledged.
struct CICArg {
  enum class Kind : uint8_t { kValue, kRecord, kOut };

  template <typename T>
  static constexpr CICArg Value(T value) {
    return {.kind = Kind::kValue, .value = static_cast<uint64_t>(value)};
  }
  static CICArg Pointer(const void* address) {
    return {.kind = Kind::kValue, .value = reinterpret_cast<uintptr_t>(address)};
  }
  /// Null leaves the record's place zero.
  static constexpr CICArg Record(const void* record) {
    return {.kind = Kind::kRecord, .record = record};
  }
  /// The field goes out with what `out` holds (a number) and comes back into it.
  template <typename T>
  static constexpr CICArg Out(T* out) {
    uint64_t value = 0;
    if constexpr (std::is_arithmetic_v<T>) {
      if (out != nullptr) value = static_cast<uint64_t>(*out);
    }
    return {.kind = Kind::kOut, .value = value, .out = out, .size = sizeof(T)};
  }

  Kind kind = Kind::kValue;
  uint64_t value = 0;
  const void* record = nullptr;
  void* out = nullptr;
  uint8_t size = 0;  ///< Of `*out`.
};

/// A channel's capture filter: its commands and the drivers it holds.
class CICBase {
 public:
  /// Writes one of the filter's properties for a channel; 0 once the filter has taken it.
  virtual int PropertyWrite(unsigned long channel, unsigned int property, unsigned int value) = 0;
  /// Reads one of them into `value`; 0 once the filter has answered.
  virtual int PropertyRead(unsigned long channel, unsigned int property, unsigned int* value) = 0;

  // The graph's calls. Each answers 0 on success.
  /// The capture filter itself, a multi-channel filter (CaptureFilterOf).
  virtual CObject* FilterObjectGet() = 0;
  virtual int BindInput(size_t channel, size_t port, size_t pin, CPipe* pipe) = 0;
  virtual int BindOutput(size_t channel, size_t port, size_t pin, CPipe* pipe) = 0;
  virtual int BindBufferPool(size_t channel, size_t port, size_t pin, CBufferPool* pool) = 0;
  /// Command 26, waiting without limit.
  virtual int HwInfoGet(unsigned long channel, q6isp::sCICHwInfo* info, bool flag) = 0;
  /// Command 199; all zero without a sensor driver.
  virtual int SensorInfoGet(unsigned long channel, q6isp::sCICSensorInfo* info) = 0;
  virtual int ConfigurationGet(unsigned long channel, unsigned int configuration,
                               sCICConfigurationGet* record,
                               eContextSwitchConfiguration context) = 0;
  virtual int ConfigurationCurrentGet(unsigned long channel, unsigned int* index) = 0;
  virtual int CaptureStop(unsigned long channel, unsigned int timeoutMs) = 0;
  virtual int StreamingModeSet(unsigned long channel, uint32_t mode, bool flag) = 0;
  virtual int StreamingStart(unsigned long channel) = 0;
  virtual int PostStreamingStart(unsigned long channel) = 0;
  virtual int RegisterBankOpModeSet(unsigned long channel, eBankOpMode mode) = 0;
  virtual int PDAFInfoGet(unsigned long channel, int index, PDAF::Sensor* sensor) = 0;

  // Held drivers; null when the camera has none.
  virtual CImageSensor* ImageSensorGet() = 0;
  virtual CAutoFocusDevice* FocusActuatorGet() = 0;
  virtual COisDevice* StabiliserGet() = 0;
  virtual CStrobeDriver* StrobeGet() = 0;
  /// The classic filter's additional lens data; null on the core line.
  virtual void* LensDataGet() = 0;
  virtual void LensControllerSet(CLensController* controller) = 0;

  /// Whether the channel's camera rail is on, as the channel's start and stop switch it; no
  /// command carries it.
  virtual void RailFlagSet(unsigned long channel, bool on) = 0;

  /// Posts capture command `code` with its argument area to the filter's task and answers once
  /// it is acknowledged: 0, or the filter's failure. The setters below all come here.
  virtual int Command(q6isp::eCICCmd code, q6isp::sCICCommandArea& area) = 0;

  // The channel controller's setters and getters. Each fills its command's argument area as the
  // command's row places the arguments (the channel and the apply-now flag first, where the
  // command has them), posts it through Command, and on success copies the answered fields back;
  // its result is Command's.
  // Configuration, capture and streaming.
  int InfoGet(unsigned long channel, q6isp::sCICInfo* info);
  uint32_t MetaDataSizeGet(unsigned long channel);
  /// Command 1: resets the channel's capture.
  int Reset(unsigned long channel, bool applyNow);
  int ConfigurationSet(unsigned long channel, unsigned int configuration, bool applyNow);
  int CaptureConfig(unsigned long channel, uint16_t mode, uint16_t count, q6isp::wire::sBTRect crop,
                    uint16_t width, uint16_t height, bool applyNow);
  int CaptureStart(unsigned long channel);
  int CapturePrepare(unsigned long channel, eCICStillCapturePrepareType type);
  int CaptureNow(unsigned long channel, const q6isp::sCICCaptureNowOptions* options);
  int CreateNewConfig(unsigned long channel, unsigned char base, unsigned short x, unsigned short y,
                      unsigned short width, unsigned short height);
  int StreamingModeGet(unsigned long channel, uint32_t* mode);
  int ISPConfigured(unsigned long channel, bool configured);
  int SetfileInfoSet(unsigned long channel, uint32_t address, uint32_t size);
  int PreviewScalerSet(unsigned long channel, bool enable);
  int PreviewStreamSet(unsigned long channel, ePreviewStreamSel selection);
  int InitSifrBufferConfig(unsigned long channel);
  int InitExposureTimeSet(unsigned long channel, unsigned int exposureTime, bool applyNow);
  int InitFrameRateSet(unsigned long channel, unsigned int frameRate);
  int QudraFullResCaptureEnable(unsigned long channel, eCICQudraFullCaptureMode mode);
  int QuadraFullResCaptureConfig(unsigned long channel, bool enable);
  int HighFPSAFConfig(unsigned long channel, bool enable);
  int HighFPSAFRestoreAEEnable(unsigned long channel, bool restore);
  /// Acknowledged once the device (an `eCICDevice`) is ready.
  int WaitDeviceReady(unsigned long channel, uint32_t device);
  int SetImageOrientation(unsigned long channel, int orientation);
  /// `captureTypes`: 12 bytes; `reflow` may be null.
  int UBCaptureFramePropertySet(unsigned long channel, const uint8_t* captureTypes,
                                const sAWBReflowParam* reflow, uint32_t frameCount);
  int VHDREnable(unsigned long channel, bool enable);
  int SBSEnable(unsigned long channel, bool enable);
  int AFStatConfig(unsigned long channel, bool enable);
  int StatsUseSlinForBLC(unsigned long channel, bool enable);
  int MasterSlaveParamsSet(unsigned long channel, const q6isp::sCICMasterParams& master,
                           uint8_t slaveCount, const sCIspMultiCamSlaveConfig* slaves);
  // Windows and zoom.
  int Zoom1xFESCropSet(unsigned long channel, q6isp::wire::sBTRect crop);
  int ZoomUpdate(unsigned long channel, const q6isp::sZoomParam* zoom);
  /// The command carries no channel: it goes to `channel`'s filter, which serves the group.
  int MultiCamZoomUpdate(unsigned long channel, uint8_t count,
                         const q6isp::sMultiCamZoomCmdParam* entries);
  int FSCLSizeSet(unsigned long channel, q6isp::wire::sBTRect crop, uint16_t width,
                  uint16_t height);
  int ProcWindowSizeSet(unsigned long channel, eProcWindow window, const q6isp::wire::sBTRect* rect,
                        const q6isp::wire::sRectSize* size);
  int CameraControlROISet(unsigned long channel, q6isp::wire::sBTRect roi);
  int MultiCamFOVDeltaSet(unsigned long channel, int16_t x, int16_t y);
  int VisionRawResizeEnable(unsigned long channel, bool enable);
  // Exposure and gains.
  int ManualExposureTimeSet(unsigned long channel, unsigned int exposureTime, bool applyNow);
  int ManualAnalogGainSet(unsigned long channel, unsigned short gain, bool applyNow);
  int ManualSensorDigitalGainSet(unsigned long channel, unsigned short gain, bool applyNow);
  int ManualDigitalGainSet(unsigned long channel, unsigned short gain, bool applyNow);
  int ManualFrameRateSet(unsigned long channel, unsigned short frameRate,
                         eCICManualFrameRateMode mode, bool applyNow);
  int ManualExposureGainSet(unsigned long channel, unsigned int exposureTime,
                            unsigned short analogGain, unsigned short sensorDigitalGain,
                            unsigned short digitalGain, unsigned int frameLength,
                            unsigned int lineTime, bool applyNow);
  int ManualExposureGainProjectorSet(unsigned long channel, uint32_t exposureTime,
                                     uint16_t analogGain, uint16_t ispGain, uint16_t digitalGain,
                                     uint32_t frameRate, const q6isp::ProjectorMode* projector,
                                     uint32_t tag, bool applyNow);
  int ISOChareterizationSet(unsigned long channel, unsigned char index, unsigned int gain,
                            unsigned int iso);
  int ISOBaseGet(unsigned long channel, unsigned int index, unsigned int* iso);
  int SensorChareterizationSet(unsigned long channel, uint8_t index,
                               const sSensorNoiseModel* model);
  int SensorHdrRatioSet(unsigned long channel, unsigned short ratio);
  int TestPatternConfig(unsigned long channel, unsigned short pattern, unsigned short value,
                        bool applyNow);
  int WarmStartupSet(unsigned long channel, bool enable, bool applyNow);
  // Focus and stabilisation.
  int FocusPositionSet(unsigned long channel, uint32_t position, uint16_t mode, bool wait);
  int FocusStepSizeSet(unsigned long channel, uint16_t step, bool wait);
  int FocusLimitsSet(unsigned long channel, uint16_t low, uint16_t high, bool wait);
  int FocusConfigGet(unsigned long channel, q6isp::sCICFocusConfig* config);
  int FocusSoftLandingConfigGet(unsigned long channel, q6isp::sCICFocusSoftLandingConfig* config);
  int FocusSoftLandingConfigSet(unsigned long channel,
                                const q6isp::sCICFocusSoftLandingConfig* config);
  int NativeFocusLimitsSet(unsigned long channel, uint16_t low, uint16_t high, bool wait);
  int NativeFocusLimitsGet(unsigned long channel, uint16_t* low, uint16_t* high, uint16_t* bits,
                           bool wait);
  int FocusDACLimitingEnable(unsigned long channel, bool enable, bool wait);
  int FocusEnable(unsigned long channel, bool enable, uint16_t value, uint32_t* notSupported,
                  bool wait);
  int FocusGravityZOverride(unsigned long channel, bool enable, int16_t z, bool wait);
  int OisStatusGet(unsigned long channel, sCICOisStatus* status);
  int CameraOisVideoExtendedStroke(unsigned long channel, bool enable);
  int CameraAlignmentCalSet(unsigned long channel, const void* data, unsigned long size);
  int CameraCalibrationDataSet(unsigned long channel, const q6isp::sCameraCalibrationData* data);
  int LSCTableSourceSet(unsigned long channel, uint8_t source);
  // Module devices and their storage.
  int DeviceReset(unsigned long channel, eCICDevice device);
  int DeviceNVMGet(unsigned long channel, eCICDevice device, unsigned char* data,
                   unsigned int length, unsigned int* read);
  int DeviceNVMReload(unsigned long channel, eCICDevice device, unsigned long offset,
                      unsigned long length);
  int DevAccessAllowed(unsigned long channel, unsigned int device, bool* allowed);
  int NVStorageInfoGet(q6isp::sCICNVStorageInfo* info);
  int MetaDataNVMEnable(unsigned long channel, bool enable);
  int ErrorCountGet(unsigned long channel, eCICErrorSource source, unsigned int* count);
  int DistortionInfoGet(unsigned long channel, q6isp::sCICCmdDistortionInfo* info);
  int DistortionDataGet(unsigned long channel, q6isp::sCICCmdDistortionData* data);
  int PowerSupplyInfoGet(unsigned long channel, q6isp::sCICPowerSupplyInfo* info);
  int PowerSupplyValidateConfig(unsigned long channel, uint32_t* result);
  // The image sensor.
  int SensorInstall(unsigned long channel, unsigned int sensor);
  int SensorInterfaceConfig(unsigned long channel, eFEPixelFormat format, eFEPixelPackType pack,
                            bool first, bool second);
  int SensorCustomSettingsSet(unsigned long channel, unsigned short count,
                              const unsigned short* registers, const unsigned char* values);
  int SensorTemperatureGet(unsigned long channel, sCICSensorTemp* temperature);
  int SensorDefectTableGet(unsigned long channel, unsigned int index,
                           sCImageSensorStaticDefecTableInfo* info, unsigned int* count,
                           sCIspStaticDPCData* data, bool flag);
  int SensorFPDCGet(unsigned long channel, sCIspCmdChSensorFPDCGet* record);
  int SensorPerModuleLSCInfoGet(unsigned long channel, unsigned char* first, unsigned char* second,
                                unsigned short* size);
  int SensorPerModuleLSCGet(unsigned long channel, unsigned char* first, unsigned char* second,
                            float* a, float* b);
  int SensorBLCUpdateSuspend(unsigned long channel);
  int SensorBLCUpdateResume(unsigned long channel);
  int SensorBLCReadEnable(unsigned long channel, bool enable);
  int DynamicBLCEnable(unsigned long channel, bool enable);
  int DynamicBLCConfig(unsigned long channel, bool enable, unsigned char value);
  int SensorBlackLevelUpdate(unsigned long channel, uint16_t level);
  int SensorBinningModeSet(unsigned long channel, eImageSensorBinningType type);
  int SensorBinningModeSupportGet(unsigned long channel, unsigned int type,
                                  unsigned int* supported);
  int SensorEnableSideband(unsigned long channel, unsigned char enable, unsigned char applyNow);
  int SensorHsOutputLevelSet(unsigned long channel, unsigned short level);
  int SensorPublicKey(unsigned long channel, bool flag, unsigned char* key, unsigned int* keySize,
                      unsigned long long nonce, unsigned char* signature,
                      unsigned int signatureSize);
  int SensorSecureBootSequenceSet(unsigned long channel, uint32_t address, uint32_t size);
  int SensorPowerOffCmd(unsigned long channel);
  int SensorPowerOnCmd(unsigned long channel);
  int SensorStreamingStandby(unsigned long channel, bool standby);
  int SensorValidateConfig(unsigned long channel, uint32_t* result);
  int BrindoParamsSet(unsigned long channel, uint32_t kind, const void* parameters);
  // Sensor clocks: MIPI, pixel, charge-pump, agile and LPDP frequencies.
  int SensorCurrentMipiFreqGet(unsigned long channel, sCICCurrentMipi* current);
  int SensorMipiFrequencyGet(unsigned long channel, sCICMipiFreq* frequencies, unsigned int index);
  int SensorMipiFreqSet(unsigned long channel, sCICCmdSensorCurrentMipiFreqSet* request);
  int SensorCurrentMipiFrequencyTotalGet(unsigned long channel, sCICCurrCfgMIPITotal* total);
  int SensorCurrentPixFreqGet(unsigned long channel, sCICCurrentPix* current);
  int SensorPixFrequencyGet(unsigned long channel, sCICPixFreq* frequencies, unsigned int index);
  int SensorPixFreqSet(unsigned long channel, sCICCmdSensorCurrentPixFreqSet* request);
  int SensorCurrentChargePumpFreqGet(unsigned long channel, sCICCurrentChargePump* current);
  int SensorChargePumpFrequencyGet(unsigned long channel, sCICChargePumpFreq* frequencies,
                                   unsigned int index);
  int SensorChargePumpFreqSet(unsigned long channel,
                              sCICCmdSensorCurrentChargePumpFreqSet* request);
  int SensorCurrentChargePumpFrequencyTotalGet(unsigned long channel,
                                               sCICCurrCfgChargePumpTotal* total);
  int SensorCurrentAgileFreqArrayGet(unsigned long channel, sCICCurrentAgileFreqArray* current);
  int SensorCurrentAgileFreqArraySet(unsigned long channel, uint32_t first, uint32_t second,
                                     const void* frequencies, uint32_t* result);
  int SensorAgileFreqArrayTotalGet(unsigned long channel, sCICAgileFreqArrayTotal* total);
  int SensorLpdpFrequencyGet(unsigned long channel, sCICLpdpFreq* frequencies, unsigned int index);
  // Torch, flash, status LED and strobe.
  int LEDTorchSet(unsigned long channel, unsigned int level);
  int LEDIndicatorSet(unsigned long channel, unsigned char mode, unsigned char on,
                      unsigned char off);
  int LEDTurnOff(unsigned long channel);
  int DoFlash(unsigned long channel, const q6isp::sCICFlashParam* parameters);
  int StrobeNTCStatusGet(unsigned long channel, unsigned char* status);
  int StrobeNTCStatusGetEnable(unsigned long channel, bool enable);
  int LEDParmsSet(unsigned long channel, uint16_t type, uint16_t parameter);
  int LEDTorchManualSet(unsigned long channel, unsigned short current);
  int LEDTorchColorModeSet(unsigned long channel, unsigned char mode, unsigned short value);
  int LEDTorchCurrentsGet(unsigned long channel, unsigned short* first, unsigned short* second);
  int LEDFlashlightSelectSet(unsigned long channel, unsigned int selection);
  int LEDPreFlashCurrentSet(unsigned long channel, unsigned short first, unsigned short second);
  int LEDMainFlashCurrentSet(unsigned long channel, unsigned short first, unsigned short second);
  int LEDTorchCurrentSet(unsigned long channel, unsigned short first, unsigned short second);
  int LEDTotalStrobeOverrideSet(unsigned long channel, unsigned int first, unsigned int second);
  int LEDFlashlightCurrentSet(unsigned long channel, unsigned short first, unsigned short second);
  int LEDColorConfigParamsSet(unsigned long channel, unsigned short a, unsigned short b,
                              unsigned short c, void* parameters);
  int LEDLumaConfigParamsSet(unsigned long channel, unsigned short a, unsigned short b,
                             void* parameters);
  int LEDPerModuleCalibDataSet(unsigned long channel, const void* data, unsigned long size);
  int StatusLEDBrightnessManSet(unsigned short brightness);
  int StatusLEDBrightnessManGet(unsigned short* brightness);
  int StatusLEDDebugSet(unsigned char mode, unsigned short a, unsigned short b);
  // The projector.
  int ProjectorWDTSet(unsigned long channel, uint32_t timeout);
  int ProjectorForceOff(unsigned long channel);
  int ProjectorAllowOn(unsigned long channel);
  int ProjectorLUTSet(unsigned long channel, const q6isp::ProjectorMode* mode, uint32_t flag);
  int ProjectorSequenceSet(unsigned long channel, const uint16_t* entries, const uint16_t* values);
  int ProjectorCalCurrentSet(unsigned long channel, unsigned int* currents);
  int ProjectorSerialNumSet(unsigned long channel, unsigned int kind, const void* serial,
                            unsigned int size);
  int ProjectorTemperatureGet(unsigned long channel, q6isp::sCICProjectorTemp* temperature);
  /// 0 when the sensor has a projector, with its specification.
  int ProjectorSpecGet(unsigned long channel, uint16_t* vendor, uint16_t* capabilities,
                       uint32_t* currents, uint32_t* delays, uint32_t* widths,
                       uint16_t* entryCount);
  int ProjectorRequest(unsigned long channel, uint32_t kind, uint32_t value);
  int ProjectorUsageGet(unsigned long channel, q6isp::wire::sProjectorUsage* usage);
  int ProjectorChangeOTPPage(unsigned long channel, uint32_t page, uint32_t* result = nullptr);
  int ProjectorEnableTestMode(unsigned long channel, bool enable, uint32_t* result = nullptr);
  int ProjectorValidateConfig(unsigned long channel, int32_t word, uint32_t* result);
  /// The script text's length, then its host address (the command record's order).
  int ProjectorScriptSet(unsigned long channel, uint32_t size, uint32_t address);
  // Time of flight.
  int TofPreloadFrameSet(unsigned long channel, const void* first, const void* second);
  int TofFrameSet(unsigned long channel, const void* first, const void* second, uint32_t value);
  int TofOffsetFrameSet(unsigned long channel, const void* a, const void* b, const void* c,
                        const void* d, uint32_t first, uint32_t second);
  int TofFrameSequenceSet(unsigned long channel, const void* sequence);
  int TofComplianceModeSet(unsigned long channel, uint32_t mode, bool enable);
  int TofBuiltinSequenceSet(unsigned long channel, uint32_t a, uint32_t b, uint32_t c, uint32_t d,
                            uint32_t e);
  // Raw replay.
  int Replay(unsigned long channel, const char* name, unsigned long size, bool loop,
             eReplayInputOption option, const char* second, CBuffer* buffer, CBuffer* metadata);
  int ReplayPixelFormatGet(unsigned long channel, eFEPixelFormat* format, eFEPixelPackType* pack,
                           bool* flag, eDMACompandExpandType* compand);
  int ReplaySifDMAEn(unsigned long channel, bool enable);

 protected:
  ~CICBase() = default;

 private:
  int Post(q6isp::eCICCmd code, unsigned long channel, bool applyNow,
           std::initializer_list<CICArg> arguments);
};

/// The capture filter as the framework filter it is, for its task's start and stop.
inline CMultiFilter* CaptureFilterOf(CICBase* ic) {
  return static_cast<CMultiFilter*>(ic->FilterObjectGet());
}

/// What both lines' wrappers answer. A wrapper is a multi-channel filter whose channels are its
/// cameras (sub-indices).
class CImageCaptureWrapper : public CMultiFilter {
 public:
  /// Starts the wrapper's task (the graph passes false).
  virtual void Run(bool wait) = 0;
  virtual CICBase* ImageCaptureChannelGet(size_t subIndex) = 0;
  /// Starts a camera without waiting.
  virtual int ChannelStartAsync(size_t subIndex) = 0;
  /// Waits until that start has completed.
  virtual int WaitForAsyncStartDone(size_t index) = 0;
  virtual void CmdSessionStatusGet(sCIspCmdMultiCamSessionStatus* status) = 0;

 protected:
  CImageCaptureWrapper(const char* name, CObject* parent, int priority, const Layout& layout)
      : CMultiFilter(name, parent, priority, layout) {}
};

/// The classic rear wrapper (channels 0 and 1, or 4 and 5).
class CImageCaptureQ8DualPrime : public CImageCaptureWrapper {
 public:
  /// The two cameras' image sensors; a null out-pointer is skipped.
  virtual void GetSensorHandles(CImageSensor** first, CImageSensor** second) = 0;
  /// The distortion-correction driver the wrapper holds.
  virtual CDistDrv* DistortionDriverGet() = 0;

 protected:
  using CImageCaptureWrapper::CImageCaptureWrapper;
};

/// The front wrapper (channels 2 and 3) of both lines.
class CImageCaptureQ8DualFront : public CImageCaptureWrapper {
 public:
  virtual int ChannelReset(size_t channel) = 0;

 protected:
  using CImageCaptureWrapper::CImageCaptureWrapper;
};

/// The core line's synchronised wrapper of the four rear cameras (channels 0, 1, 4, 5).
class CImageCaptureQ8MultiSyncCams : public CImageCaptureWrapper {
 public:
  virtual int ChannelReset(size_t channel) = 0;
  /// The multi-camera distortion driver, or null when the wrapper holds none.
  virtual CDistMultiDrv* DistMultiDrvGet() = 0;

 protected:
  using CImageCaptureWrapper::CImageCaptureWrapper;
};
