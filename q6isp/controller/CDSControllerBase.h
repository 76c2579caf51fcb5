// The channel controller's base: the per-channel records, the multi-camera state and the virtual
// operations that the generation controllers fill in, in the order of their slots. It has no task:
// every operation runs on the top controller's task, one host command at a time.
//
// Built so far: the multi-channel check that turns a channel command's channel word into its
// target channels, the availability check and the print switch. The rest is declared for the
// generation controllers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/wire/command.h"
#include "vrn/core/CObject.h"

class CBufferPoolDynamicManager;
class CICBase;
class CLensController;
class CMotionCaptureBase;
class COmbrelClient;
class CPipe;
struct sContextSwitchParams;
namespace vrn::wire {
struct vrnInterProcMsgBuff;
}
struct sCIspCmdMultiCamZoom;
struct sCIspCmdMultiCamSessionStatus;
namespace q6isp::wire {
struct sCIspCmdMultiCamSessionCreate;
}
struct sCIspMetaDataShared;
struct sMaxZoomFactor;
enum eBackEndOutput : uint32_t;
enum eCIspDiagMode : uint32_t;
enum eCIspStatsMasterMode : uint32_t;

/// The channel controller's record of one channel. Later layers add their fields behind these.
struct sDSCChannelInfo {
  uint32_t channel;
  /// The channel's white-balance filter; null when the channel has none.
  void* awbFilter;
  /// From the capture filter's hardware information: the channel can focus.
  uint8_t focusSupported;
  /// A zoom of CISP_CMD_MULTICAM_ZOOM was taken for the channel.
  uint8_t multiCamZoomSet;
  /// The channel's notification pipe, between its set-up and tear-down.
  CPipe* notificationPipe;
  /// The channel's capture filter; null until the channel's capture line exists.
  CICBase* captureFilter;
};

class CDSControllerBase : public CObject {
 public:
  static constexpr size_t kMaxChannels = 6;
  static constexpr size_t kMaxSessions = 3;
  /// No multi-camera session holds the channel.
  static constexpr uint8_t kNoGroup = 0xFF;
  /// MultiChannelCommandCheck's room for targets.
  static constexpr size_t kMaxTargets = 3;

  CDSControllerBase(const char* name, CObject* parent, bool sharedCached,
                    CBufferPoolDynamicManager* poolManager, size_t channelCount, bool printFlag,
                    bool restoreFlag);
  ~CDSControllerBase() override;

  int Info() const override;
  virtual int ProcessDataFile(uint32_t, void*) { return 0; }
  virtual int OutputCropSet(sDSCChannelInfo* info) = 0;
  virtual int OutputCropSet(sDSCChannelInfo* info, eBackEndOutput output) = 0;
  virtual int OutputConfigSet(sDSCChannelInfo* info) = 0;
  virtual int ChannelConfigurationApply(sDSCChannelInfo* info) = 0;
  virtual int RawReprocessConfigurationApply(sDSCChannelInfo* info) = 0;
  virtual int RawReprocessConfigurationUpdate(sDSCChannelInfo* info, sCIspMetaDataShared* meta,
                                              bool flag) = 0;
  virtual int OutputColorRangeConfig(sDSCChannelInfo* info) = 0;
  virtual int DetermineFlowType(sDSCChannelInfo* info) = 0;
  virtual void Set1xZoomFactor(unsigned long) {}
  virtual int AFOneShot(unsigned long channel) = 0;
  virtual int AFEnable(unsigned long channel, bool enable) = 0;
  virtual int AEEnable(unsigned long channel, bool enable) = 0;
  virtual int AWBEnable(unsigned long channel, bool enable) = 0;
  virtual int ToneCurveEnable(unsigned long channel, bool enable) = 0;
  virtual int LTMRGBToneCurveEnable(unsigned long channel, bool enable) = 0;
  virtual int AFPeakTrackingEnable(unsigned long channel, bool enable) = 0;
  virtual int AFPeakTrackingStart(unsigned long channel) = 0;
  virtual int AFFocusModeSet(unsigned long channel, uint32_t mode) = 0;
  virtual int AFFocusModeGet(unsigned long channel, uint32_t* mode) = 0;
  virtual int AFMatrixModeConfigSet(unsigned long channel, const void* config) = 0;
  virtual int AFMatrixModeConfigGet(unsigned long channel, void* config) = 0;
  virtual int AFMatrixModeDebugGet(unsigned long channel, void* debug) = 0;
  virtual int AFOverrideFocusPos(unsigned long channel, uint32_t position) = 0;
  virtual int RawReprocessEnable(unsigned long channel, bool enable) = 0;
  virtual int ImageCaptureInit(unsigned long channel, int configuration) = 0;
  virtual uint32_t GetNumberOfChannelsInSync() = 0;
  virtual int DefaultSetupAE(unsigned long channel) = 0;
  virtual int DefaultSetupAF(unsigned long channel) = 0;
  virtual int DefaultSetupAWB(unsigned long channel) = 0;
  virtual int DefaultSetupLSC(unsigned long channel) = 0;
  virtual int DefaultSetupToneCurve(unsigned long channel) = 0;
  virtual int ConfigABSColorCal(unsigned long channel) = 0;
  virtual int ConfigDualColorReCalData(unsigned long channel) = 0;
  virtual int GetIdealColorCalData(unsigned long channel) = 0;
  virtual int GetAbsColorCalBias(unsigned long channel) = 0;
  virtual int CropRegionSet(sDSCChannelInfo* info) = 0;
  virtual int StaticDPCSetup(sDSCChannelInfo* info) = 0;
  virtual int DefaultConfigurationSetup(unsigned long channel) = 0;
  virtual int RestoreSettingsFromSetfile(unsigned long channel) = 0;
  virtual int FlowConfigurationApply(sDSCChannelInfo* info) = 0;
  virtual int PipelineFrequencyRequest(sDSCChannelInfo* info) = 0;
  virtual int SlaveCameraFrameSkippingControl(unsigned long channel) = 0;
  virtual int ChannelCommandPreprocess(q6isp::wire::uCIspCmd* command) = 0;
  virtual int BufferPoolInfoGet(unsigned long channel, void* info) = 0;
  virtual int BufferPoolConfig(unsigned long channel, void* config) = 0;
  virtual int SensorInterfacesConfig(sDSCChannelInfo*) { return 0; }
  virtual int PreCameraStartConfig(sDSCChannelInfo*) { return 0; }
  virtual int PostCameraStopConfig(sDSCChannelInfo*) { return 0; }
  virtual int UpdateDecimationConfig(sDSCChannelInfo*) { return 0; }
  virtual uint32_t LocalStreamingBufferCountGet(const sDSCChannelInfo* info, bool flag) = 0;
  virtual int CommonInitialization() = 0;
  virtual int ProcessBackEndInit();
  virtual int ProcessBackEndDeInit();
  virtual int PropertyWrite(unsigned long channel, uint32_t property, uint32_t value) = 0;
  virtual int PropertyRead(unsigned long channel, uint32_t property, uint32_t* value) = 0;
  /// The base switch of channel commands: a result word, detail and reply length by address.
  virtual int ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length, uint32_t* replyLength,
                             uint32_t* detail, bool flag) = 0;
  virtual int ChannelConfigSelect(unsigned long channel, int configuration, bool flag,
                                  uint32_t contextSwitch) = 0;
  virtual int ChannelReset(unsigned long channel, int configuration) = 0;
  virtual int InitProcWindowService(unsigned long channel) = 0;
  virtual int Reset() = 0;
  virtual int Resume() = 0;
  virtual int Start() = 0;
  virtual int Stop() = 0;
  virtual int Setup(uint32_t channelMask) = 0;
  virtual int TearDown(uint32_t channelMask) = 0;
  virtual int ChannelSensorInfoGet(unsigned long channel) = 0;
  /// Bit 0 set: the channel has a sensor.
  virtual uint64_t ChannelSensorPresenceGet(unsigned long channel) = 0;
  virtual int ChannelHardwareSetup(unsigned long channel) = 0;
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
  virtual int MaxDataRateGet(uint32_t channelMask, uint32_t channelCount, uint32_t* rates) = 0;
  virtual void SetMultiCamBit(uint32_t channel, uint32_t channelMask, bool set) = 0;
  virtual int EnableMultiCamSession(bool enable,
                                    q6isp::wire::sCIspCmdMultiCamSessionCreate* session) = 0;
  virtual bool ShouldEnableSharedCTFPool() { return false; }
  virtual void ApplyFESAdjustment(unsigned long) {}
  virtual int ProcessMulitCamZoomCommand(sCIspCmdMultiCamZoom*, bool*) { return 0; }
  virtual int ProcessMultiCamSessionStatusCommand(sCIspCmdMultiCamSessionStatus*) { return 0; }
  virtual void FEStatSWReset(unsigned long) {}
  virtual void ImageFlowReset() {}
  virtual int MasterChannelReset(unsigned long channel) = 0;

  /// The pool manager's callback for each message of buffers that goes to the host: 0, so the
  /// manager sends it as it stands.
  static int BuffersToHost(void* controller, vrn::wire::vrnInterProcMsgBuff* message);

  /// Binds the channel's notification pipe to its graph; null removes it.
  void NotificationPipeInstall(unsigned long channel, CPipe* pipe);
  /// The channel's graph has been told of the notification's kind.
  void NotificationAckProcess(unsigned long channel, uint32_t kind);

  /// Writes one log line, only while the print switch is on.
  [[gnu::format(printf, 2, 3)]] void Print(const char* format, ...) const;
  void PrintSet(bool on) { print_ = on; }
  bool PrintGet() const { return print_; }
  void CurrentChannelSet(uint32_t channel) { currentChannel = channel; }
  /// Tells the channel's capture filter that it is the statistics master; the filter's answer, or
  /// -1 when the channel has none. The mode is not the filter's concern.
  int SetStatsMaster(unsigned int channel, eCIspStatsMasterMode mode);
  /// 8.8 frames per second; all bits set while the host has set none.
  void SetPreviewFrameRate(uint16_t frameRate) { previewFrameRate = frameRate; }
  size_t ChannelCountGet() const { return channelCount_; }
  sDSCChannelInfo* ChannelInfoGet(size_t channel) {
    return channel < channelCount_ ? &channels_[channel] : nullptr;
  }

  // The multi-camera state, read and written by the layers above.
  uint8_t multiCamEnabled = 0;
  uint32_t sessionCount = 0;
  uint32_t sessionMask[kMaxSessions] = {};
  uint8_t cameraGroup[kMaxChannels] = {kNoGroup, kNoGroup, kNoGroup, kNoGroup, kNoGroup, kNoGroup};
  uint8_t frontPairSession = 0;
  /// Set by the master-slave synchronisation command, mode 1 or 2: the synchronised pair.
  uint8_t multiCamSync = 0;
  uint32_t multiCamCount = 0;
  uint32_t multiCamMask = 0;
  uint32_t currentChannel = 0;
  uint16_t previewFrameRate = 0xFFFF;
  /// The graph's links to the always-on processor and the lenses; null until the graph exists.
  CMotionCaptureBase* motionCapture = nullptr;
  CLensController* lensController = nullptr;
  /// The neural-engine client; null until the vision filters exist.
  COmbrelClient* ombrelClient = nullptr;

 protected:
  /// Whether the channel offers the command: white balance needs the channel's filter, focus its
  /// focus flag.
  bool ChannelAvailable(uint32_t id, const sDSCChannelInfo& info) const;

  const bool sharedCached_;
  CBufferPoolDynamicManager* const poolManager_;
  const bool restore_;

 private:
  bool StatsMasterRoutes(uint32_t id, const q6isp::wire::sCIspControllerCmdHdrCh& header,
                         uint32_t channel) const;
  uint32_t GroupMask(uint32_t master) const;

  const size_t channelCount_;
  sDSCChannelInfo* channels_;
  bool print_;
};
