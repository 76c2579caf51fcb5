// The channel controller's base: the per-channel records, the multi-camera state and the virtual
// operations that the generation controllers fill in, in the order of their slots. It has no task:
// every operation runs on the top controller's task, one host command at a time.
//
// The virtual operations are declared in the order of their slots; the pure ones are the
// generation's. The base layer's channel commands are rows of friend families (command_rows.h),
// one file a family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/controller/buffer_geometry.h"
#include "q6isp/controller/channel_info.h"
#include "q6isp/controller/max_zoom_factor.h"
#include "q6isp/wire/command.h"
#include "vrn/core/CObject.h"

class CAlgoControl;
class CAlgoControlBayerProc;
class CAlgoControlBESProc;
class CAlgoControlNoiClrProc;
class CIspEngineAgent;
class CIspRTResourceManager;
class CSystemConfigurator;
class FOD;
class CBufferPoolDynamicDummy;
class CBufferPoolDynamicManager;
class CChronel;
class CICBase;
class CImageFlow;
class CLensController;
class CMotionCaptureBase;
class COmbrelClient;
class CPDAF;
class CPipe;
class CServices;
class CTimeProfiler;
struct sContextSwitchParams;
namespace vrn::wire {
struct vrnInterProcMsgBuff;
}
struct sCIspCmdMultiCamSessionStatus;
namespace q6isp::wire {
struct sCIspCmdMultiCamSessionCreate;
struct sCIspCmdMultiCamZoom;
struct sCIspMetaDataShared;
struct sCIspCmdChBufferPoolInfoGet;
struct sCIspCmdChBufferPoolInfoSet;
struct sCIspCmdChOutputConfigSet;
struct sCIspCmdOutputBufferInfoGet;
struct sCIspCmdChFaceDetectionConfigGet;
struct sCIspCmdChFaceDetectionConfigSet;
}  // namespace q6isp::wire
class CPDEProc;
namespace q6isp {
struct sCICHwInfo;
}
enum eContextSwitchConfiguration : uint32_t;
namespace q6isp::controller {
struct ChannelCommandArgs;
}
using eBackEndOutput = uint32_t;
enum eCIspDiagMode : uint32_t;
enum eCIspStatsMasterMode : uint32_t;

// The families of the base layer's channel commands: each a class of static handlers with its
// rows, in files of its own, over the controller's state.
struct BaseChannelCommands;
struct FaceDetectionCommands;
struct ConfigCommands;
struct ExposureCommands;
struct AwbCommands;
struct FocusCommands;
struct SensorCommands;
struct FlashCommands;
struct SyncCommands;
struct LensCommands;
struct OutputCommands;
struct PlatformCommands;
struct SceneCommands;
struct ExtensionCommands;

class CDSControllerBase : public CObject {
 public:
  static constexpr size_t kMaxChannels = 6;
  static constexpr size_t kMaxSessions = 3;
  /// No multi-camera session holds the channel.
  static constexpr uint8_t kNoGroup = 0xFF;
  /// MultiChannelCommandCheck's room for targets.
  static constexpr size_t kMaxTargets = 3;
  /// No configuration selected.
  static constexpr uint32_t kNoConfiguration = 0xFFFF;
  /// Buffer alignments, bytes.
  static constexpr uint32_t rawAlignment = 64;
  static constexpr uint32_t metaDataAlignment = 64;
  static constexpr uint64_t outputAlignment[3] = {64, 64, 64};
  static constexpr uint32_t fdDataAlignment = 64;
  static constexpr uint32_t fdDataStrideDivider = 1;

  CDSControllerBase(const char* name, CObject* parent, bool sharedCached,
                    CBufferPoolDynamicManager* poolManager, size_t channelCount, bool printFlag,
                    bool restoreFlag);
  ~CDSControllerBase() override;

  // The virtual operations, in the order of their slots.
  int Info() const override;
  virtual int ProcessDataFile(uint32_t, void*) { return 0; }
  virtual int OutputCropSet(sDSCChannelInfo* info) = 0;
  virtual int OutputCropSet(sDSCChannelInfo* info, eBackEndOutput output) = 0;
  virtual int OutputConfigSet(sDSCChannelInfo* info) = 0;
  virtual int ChannelConfigurationApply(sDSCChannelInfo* info);
  virtual int RawReprocessConfigurationApply(sDSCChannelInfo* info);
  virtual int RawReprocessConfigurationUpdate(sDSCChannelInfo* info,
                                              q6isp::wire::sCIspMetaDataShared* meta,
                                              bool flag) = 0;
  /// `mode` is an eCIspVOutputColorRangeModes.
  virtual int OutputColorRangeConfig(sDSCChannelInfo* info, uint32_t mode,
                                     eBackEndOutput output) = 0;
  virtual int DetermineFlowType(sDSCChannelInfo* info);
  virtual void Set1xZoomFactor(unsigned long) {}
  virtual int AFOneShot(unsigned long channel);
  virtual int AFEnable(unsigned long channel, bool enable);
  virtual int AEEnable(unsigned long channel, bool enable);
  virtual int AWBEnable(unsigned long channel, bool enable);
  virtual int ToneCurveEnable(unsigned long channel, bool enable);
  virtual int LTMRGBToneCurveEnable(unsigned long channel, bool enable);
  virtual int AFPeakTrackingEnable(unsigned long channel, bool enable);
  virtual int AFPeakTrackingStart(unsigned long channel, uint32_t direction, uint32_t speed);
  virtual int AFFocusModeSet(unsigned long channel, uint32_t mode);
  virtual int AFFocusModeGet(unsigned long channel, uint32_t* mode);
  virtual int AFMatrixModeConfigSet(unsigned long channel, const void* config);
  virtual int AFMatrixModeConfigGet(unsigned long channel, void* config);
  virtual int AFMatrixModeDebugGet(unsigned long channel, void* debug);
  virtual int AFOverrideFocusPos(unsigned long channel, uint32_t position);
  virtual int RawReprocessEnable(unsigned long channel, bool enable) = 0;
  virtual int ImageCaptureInit(unsigned long channel, int configuration);
  virtual uint32_t GetNumberOfChannelsInSync(unsigned long channel);
  virtual int DefaultSetupAE(unsigned long channel);
  virtual int DefaultSetupAF(unsigned long channel);
  virtual int DefaultSetupAWB(unsigned long channel);
  virtual int DefaultSetupLSC(unsigned long channel);
  virtual int DefaultSetupToneCurve(unsigned long channel);
  virtual int ConfigABSColorCal(sDSCChannelInfo* info);
  virtual int ConfigDualColorReCalData(sDSCChannelInfo* info);
  virtual int GetIdealColorCalData(sDSCChannelInfo* info);
  virtual int GetAbsColorCalBias(sDSCChannelInfo* info);
  virtual int CropRegionSet(sDSCChannelInfo* info) = 0;
  virtual int StaticDPCSetup(sDSCChannelInfo* info) = 0;
  virtual int DefaultConfigurationSetup(unsigned long channel) = 0;
  virtual int RestoreSettingsFromSetfile(unsigned long channel) = 0;
  virtual int FlowConfigurationApply(sDSCChannelInfo* info) = 0;
  virtual int PipelineFrequencyRequest(sDSCChannelInfo* info);
  virtual int SlaveCameraFrameSkippingControl(sDSCChannelInfo* info);
  /// 0: the generation serves the command; 1: it is to be ignored.
  virtual int ChannelCommandPreprocess(unsigned long channel, q6isp::wire::uCIspCmd* command,
                                       uint32_t length, uint32_t* replyLength, uint32_t* detail,
                                       bool quiet);
  /// The pool report: the number of entries written, never past `length` bytes of the record.
  virtual int BufferPoolInfoGet(sDSCChannelInfo* info,
                                q6isp::wire::sCIspCmdChBufferPoolInfoGet* command, uint32_t length);
  virtual int BufferPoolConfig(sDSCChannelInfo* info,
                               q6isp::wire::sCIspCmdChBufferPoolInfoSet* command);
  virtual int SensorInterfacesConfig(sDSCChannelInfo*) { return 0; }
  virtual int PreCameraStartConfig(sDSCChannelInfo*) { return 0; }
  virtual int PostCameraStopConfig(sDSCChannelInfo*) { return 0; }
  virtual int UpdateDecimationConfig(sDSCChannelInfo*) { return 0; }
  virtual uint32_t LocalStreamingBufferCountGet(const sDSCChannelInfo* info, bool flag);
  virtual int CommonInitialization();
  virtual int ProcessBackEndInit();
  virtual int ProcessBackEndDeInit();
  virtual int PropertyWrite(unsigned long channel, uint32_t property, uint32_t value);
  virtual int PropertyRead(unsigned long channel, uint32_t property, uint32_t* value);
  /// The base layer of channel commands: a result word, the detail and reply length by address.
  virtual int ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length, uint32_t* replyLength,
                             uint32_t* detail, bool flag);
  virtual int ChannelConfigSelect(unsigned long channel, int configuration, bool contextSwitch,
                                  uint32_t contextSwitchConfiguration);
  /// The generation's; its reset calls the base part, CDSControllerBase::ChannelReset.
  virtual int ChannelReset(unsigned long channel, int configuration) = 0;
  virtual int InitProcWindowService(unsigned long channel);
  virtual int Reset() = 0;
  virtual int Resume() = 0;
  virtual int Start() = 0;
  virtual int Stop() = 0;
  virtual int Setup(uint32_t channelMask);
  virtual int TearDown(uint32_t channelMask);
  virtual int ChannelSensorInfoGet(unsigned long channel);
  /// Bit 0 set: the channel has a sensor.
  virtual uint64_t ChannelSensorPresenceGet(unsigned long channel);
  virtual int ChannelHardwareSetup(unsigned long channel);
  virtual int ChannelSetup(unsigned long channel) = 0;
  virtual int ChannelTearDown(unsigned long channel) = 0;
  virtual int ChannelStart(unsigned long channel) = 0;
  /// `standby`: keep the channel set up, ready to stream again.
  virtual int ChannelStop(unsigned long channel, bool standby) = 0;
  virtual void ContextSwitchNotificaiton(unsigned long, const sContextSwitchParams*) {}
  /// The target channels of a channel command (0 to 3), written into `targets`.
  virtual uint32_t MultiChannelCommandCheck(q6isp::wire::sCIspControllerCmdHdrCh* header,
                                            unsigned long* targets);
  virtual int PerformDiagnosis(sDSCChannelInfo*, eCIspDiagMode, uint32_t) { return 0; }
  virtual void DMAInfo() const = 0;
  virtual int MaxDataRateGet(uint32_t channelMask, uint32_t channelCount, uint64_t* rates);
  virtual void SetMultiCamBit(uint32_t channel, uint32_t channelMask, bool set);
  virtual int EnableMultiCamSession(bool enable,
                                    q6isp::wire::sCIspCmdMultiCamSessionCreate* session);
  virtual bool ShouldEnableSharedCTFPool() { return false; }
  virtual void ApplyFESAdjustment(unsigned long) {}
  virtual int ProcessMulitCamZoomCommand(q6isp::wire::sCIspCmdMultiCamZoom*, bool*) { return 0; }
  virtual int ProcessMultiCamSessionStatusCommand(sCIspCmdMultiCamSessionStatus*) { return 0; }
  virtual void FEStatSWReset(unsigned long) {}
  virtual void ImageFlowReset(unsigned long) {}
  virtual int MasterChannelReset(unsigned long channel);

  /// The pool manager's callback for each message of buffers that goes to the host: 0, so the
  /// manager sends it as it stands.
  static int BuffersToHost(void* controller, vrn::wire::vrnInterProcMsgBuff* message);

  /// Binds the channel's notification pipe to its graph; null removes it.
  int NotificationPipeInstall(unsigned long channel, CPipe* pipe);
  /// The channel's graph has been told of the notification's kind.
  int NotificationAckProcess(unsigned long channel, uint32_t kind);

  /// Writes one log line, only while the print switch is on.
  [[gnu::format(printf, 2, 3)]] void Print(const char* format, ...) const;
  void PrintSet(bool on) { print_ = on; }
  bool PrintGet() const { return print_; }
  void CurrentChannelSet(uint32_t channel) { currentChannel = channel; }
  /// Tells the channel's capture filter that it is the statistics master; the filter's answer, or
  /// -1 when the channel has none. The mode is not the filter's concern.
  int SetStatsMaster(unsigned int channel, eCIspStatsMasterMode mode);
  /// 8.8 frames per second; all bits set while the host has set none.
  void SetPreviewFrameRate(uint16_t frameRate);
  size_t ChannelCountGet() const { return channelCount_; }
  sDSCChannelInfo* ChannelInfoGet(size_t channel) {
    return channel < channelCount_ ? &channels_[channel] : nullptr;
  }
  const sDSCChannelInfo* ChannelInfoGet(size_t channel) const {
    return channel < channelCount_ ? &channels_[channel] : nullptr;
  }

  // Channel set-up, defaults and configuration shared by the generations.
  void ChannelCommonInit(unsigned long channel);
  int ChannelSetupBase(sDSCChannelInfo* info);
  int ChannelTearDownBase(sDSCChannelInfo* info);
  // Face detection (face_detection.cpp).
  int FDEnable(sDSCChannelInfo* info);
  int FDDisable(sDSCChannelInfo* info);
  int FDStart(sDSCChannelInfo* info);
  int FDStop(sDSCChannelInfo* info);
  int UpdateFDCrop(sDSCChannelInfo* info);
  int FDConfigGet(sDSCChannelInfo* info, q6isp::wire::sCIspCmdChFaceDetectionConfigGet* reply);
  int FDConfigSet(sDSCChannelInfo* info,
                  const q6isp::wire::sCIspCmdChFaceDetectionConfigSet* record);
  /// The detector's input for the window: the crop (no processor to configure here).
  int FDInputSizeConfig(sDSCChannelInfo* info);
  /// The detector's input rectangle and output size for the channel's crop.
  void ComputeFDParam(const sDSCChannelInfo* info, q6isp::wire::sBTRect* rect, uint32_t* outWidth,
                      uint32_t* outHeight) const;

  // Buffers and pools (channel_buffers.cpp).
  void BufferInputConfigure(sDSCChannelInfo* info);
  void BufferOutputConfigure(sDSCChannelInfo* info,
                             const q6isp::wire::sCIspCmdChOutputConfigSet* command,
                             eBackEndOutput output);
  int OutputBufferInfoGet(sDSCChannelInfo* info, q6isp::wire::sCIspCmdOutputBufferInfoGet* command);
  void BufferReturn(sDSCChannelInfo* info);
  void BufferRecycleStart(sDSCChannelInfo* info);
  void BufferRecycleStop(sDSCChannelInfo* info);
  static uint32_t StatPixelOutputSrcConvert(uint32_t source);
  void StatPixelOutputWidthRatioGet(const sDSCChannelInfo* info, uint32_t source,
                                    sStatPixelOutputInfo* out) const;
  int StatPixelOutputBufferConfigure(const sDSCChannelInfo* sizes, sDSCChannelInfo* pools,
                                     uint32_t source);

  // Configuration (channel_config.cpp).
  /// Runs the set file's commands on the channel; -1 when one fails or the image is malformed.
  int SetFileLoad(sDSCChannelInfo* info, const void* image, uint32_t size);
  /// Replays a reprocessed frame's metadata into the lens and motion services; `metadata` bounds
  /// every section read.
  int RawReprocessMetadataProcess(std::span<const std::byte> metadata);
  int ControlLoopInit(unsigned long channel, int configuration);

  // Exposure, white balance, focus and tone (channel_3a.cpp).
  int AEConfigure(sDSCChannelInfo* info, int configuration, const sCICConfigurationGet* config);
  /// Derives a frame-rate limit from the configuration's timing and gives it to the AE filter as
  /// its minimum (or maximum) frame size; the AE filter's status.
  int AEMinMaxFrameRateSet(sDSCChannelInfo* info, uint32_t frameRate, bool maximum);
  uint32_t AEMinMaxFrameRateGet(sDSCChannelInfo* info, bool maximum);
  uint32_t GetAEMaxGain(sDSCChannelInfo* info, uint32_t configuration);

  /// Chooses the preview scaler after an output change; the capture filter's answer.
  int DeterminePreviewScaler(sDSCChannelInfo* info, unsigned long channel);
  /// Does nothing: the face-detection mapping follows the crop.
  int FDRecMappingReionSet(sDSCChannelInfo* info);

  /// Fills the ten zoom limits of the channel; 512.
  int ComputeMaxZoomFactor(unsigned long channel, sMaxZoomFactor* limits);
  /// 1 when the normalised rectangle does not lie within 0..1000 or is empty, else 0.
  static uint32_t WindowParamsValidate(const q6isp::wire::sCIspRectNormalized& window);
  /// The statistics master is the wide camera (channel 0) of the synchronised pair.
  bool UseWideAsStats3AMaster(const sDSCChannelInfo* info) const;
  /// The largest front-end scaler output over the active channels.
  void GetMaxFESOutputSize(unsigned long* width, unsigned long* height);
  /// Hands each {stage, run mask, period} row to the pipeline decimation for the channel, then
  /// the preview decimation of the initial mode.
  int PipelineDutyCyclControlInit(unsigned long channel, const uint32_t* entries,
                                  unsigned long count, uint32_t mode);

  // The multi-camera state, read and written by the layers above.
  /// Session switch.
  uint8_t multiCamEnabled = 0;
  uint32_t sessionCount = 0;
  /// Channels of each session group.
  uint32_t sessionMask[kMaxSessions] = {};
  /// The session group of each channel, kNoGroup for none.
  uint8_t cameraGroup[kMaxChannels] = {kNoGroup, kNoGroup, kNoGroup, kNoGroup, kNoGroup, kNoGroup};
  uint8_t frontPairSession = 0;
  /// Pair-master switch (property 9, CISP_CMD_CH_MULTI_BIT_ENABLE_SET).
  uint8_t multiBitEnable = 0;
  /// Set by the master-slave synchronisation command, mode 1 or 2: the synchronised pair.
  uint8_t multiCamSync = 0;
  /// Property 7: contrast focus follows the master.
  uint8_t contrastFocusMasterSlave = 1;
  /// Property 8: the focus windows are drawn over the output.
  uint8_t afWindowOverlay = 0;
  /// The active channels of the last data-rate query: count and mask.
  uint32_t multiCamCount = 0;
  uint32_t multiCamMask = 0;
  uint32_t currentChannel = 0;
  uint16_t previewFrameRate = 0xFFFF;
  /// Property 0x710: focus commands go to the focus routing.
  uint8_t afRouting = 0;
  /// The graph's links to the always-on processor and the lenses; null until the graph exists.
  CMotionCaptureBase* motionCapture = nullptr;
  CLensController* lensController = nullptr;
  /// The neural-engine client; null until the vision filters exist.
  COmbrelClient* ombrelClient = nullptr;

 protected:
  /// Whether the channel offers the command: white balance needs the channel's filter, focus its
  /// focus flag.
  bool ChannelAvailable(uint32_t id, const sDSCChannelInfo& info) const;
  /// The channels of the master's session group; the default pair when it has none.
  uint32_t GroupMask(uint32_t master) const;

  const bool sharedCached_;
  CBufferPoolDynamicManager* const poolManager_;
  /// The second construction switch.
  const bool restore_;

  // Links set by the generation controller.
  CImageFlow* imageFlow_ = nullptr;
  CPDAF* pdaf_ = nullptr;
  CPDEProc* pde_ = nullptr;
  CChronel* chronel_ = nullptr;
  CAlgoControl* algoControl_ = nullptr;
  /// Take the controller properties whose high byte is 0x20 and 0x21.
  CObject* propertyTarget20_ = nullptr;
  CObject* propertyTarget21_ = nullptr;
  /// The face-detection processor: none in this image.
  CObject* fdProcessor_ = nullptr;
  /// The back end's references, which the generation copies from the graph.
  CAlgoControlBayerProc* bayerProc_ = nullptr;
  CAlgoControlNoiClrProc* noiClrProc_ = nullptr;
  CAlgoControlBESProc* besProc_ = nullptr;
  FOD* fod_ = nullptr;
  CIspEngineAgent* engineAgent_ = nullptr;
  CSystemConfigurator* sysConfigurator_ = nullptr;
  CIspRTResourceManager* resourceManager_ = nullptr;
  /// Set while the vision raw-resize output feeds face detection.
  bool visionRawResizeForFaces_ = false;
  CTimeProfiler* timeProfiler_ = nullptr;
  CServices* services_ = nullptr;
  /// "BPDummy": the host-supplied reprocessing buffers.
  CBufferPoolDynamicDummy* dummyPool_ = nullptr;
  uint32_t poolSlots_ = 0;
  /// A raw frame of the host waits to be replayed.
  bool replayPending_ = false;

 private:
  // Channel set-up's steps (channel_setup.cpp).
  void ClearWindows(sDSCChannelInfo* info);
  void CreatePools(sDSCChannelInfo* info);
  int CreatePipes(sDSCChannelInfo* info, int result);
  /// The biases of the module's absolute colour calibration (or the host's override) against the
  /// ideal; false when there are none (colour_calibration.cpp).
  bool AbsColorCalBias(const sDSCChannelInfo* info, const q6isp::sCICHwInfo& hw,
                       uint16_t bias[4]) const;
  /// Writes a property to its owner (properties.cpp).
  int PropertyForward(unsigned long channel, uint32_t id, uint32_t value, uint32_t owner);
  /// The writes that act on the platform's services: the clocks, the event loggers, the I2C
  /// controllers, the tunable manager, the processing blocks' buffers, the power service and the
  /// resource manager (property_services.cpp). False when `id` is none of them.
  bool PropertyWriteService(unsigned long channel, uint32_t id, uint32_t value, int* result);
  /// The same for the reads of the strobe, the lens objects and the resource manager.
  bool PropertyReadService(unsigned long channel, uint32_t id, uint32_t* value);

  friend struct BaseChannelCommands;
  friend struct FaceDetectionCommands;
  friend struct ConfigCommands;
  friend struct ExposureCommands;
  friend struct AwbCommands;
  friend struct FocusCommands;
  friend struct SensorCommands;
  friend struct FlashCommands;
  friend struct SyncCommands;
  friend struct LensCommands;
  friend struct OutputCommands;
  friend struct PlatformCommands;
  friend struct SceneCommands;
  friend struct ExtensionCommands;

  bool StatsMasterRoutes(uint32_t id, const q6isp::wire::sCIspControllerCmdHdrCh& header,
                         uint32_t channel) const;

  const size_t channelCount_;
  sDSCChannelInfo* channels_;
  bool print_;
};
