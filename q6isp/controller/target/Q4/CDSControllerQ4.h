// The two-channel layer of the channel controller: it turns the base into a controller of streams.
// It owns the second record of every channel (sDSCChannelInfoQ4) and the dual-stream state machine
// `fsmDSC`, and gives the base's pure operations their bodies: the whole controller's reset,
// resume, start and stop; a channel's set-up, reset, configuration, start, stop and tear-down; the
// pipeline's configuration (flow, processing pipe, defect tables, crops, outputs, colour range, raw
// reprocessing, temporal filter); the default configuration of a new channel; the statistics and
// zoom geometry; and the layer's channel commands.
//
// One class over one file a concern (this folder):
//   lifecycle.cpp, channel_start_stop.cpp   the whole controller and a channel's life
//   dsc_machine.cpp, dsc_actions.cpp        the dual-stream machine's table and its actions
//   flow_config.cpp, output_config.cpp,
//   raw_reprocess.cpp, temporal_filter.cpp  the pipeline's configuration
//   default_config.cpp                      a new channel's defaults
// and the files of the geometry and of the command layer, named in their blocks below.
//
// Everything runs on the top controller's task, one host command at a time: no lock is taken.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/stream_requests.h"
#include "q6isp/controller/target/Q4/dsc_machine.h"
#include "q6isp/controller/target/Q4/sDSCChannelInfoQ4.h"
#include "q6isp/controller/target/Q4/zoom_mapping.h"
#include "q6isp/controller/target/Q4/zoom_records.h"
#include "q6isp/wire/stat_window_commands.h"
#include "vrn/core/CFSM.h"

class CAlgoControlBayerProc;
class CAlgoControlBESProc;
class CAlgoControlNoiClrProc;
class CAFilterBase;
class CAFVelmo;
class CFEStat;
struct sCFEStatsOutConfig;
class FOD;
namespace q6isp::controller::q4 {
struct Q4Call;
}  // namespace q6isp::controller::q4
class CLSC;
class CToneCurve;
class CImageFlowQ8;
class CSystemConfiguratorQ8;
class CBufferPoolStatic;
class CIspEngineAgent;
namespace vrn {
struct PlaneFormat;
}
namespace q6isp::controller {
struct Q4StreamCommands;
struct Q4GeneralProcessCommands;
}  // namespace q6isp::controller
namespace q6isp::wire {
struct sCIspBracketFocusWindow;
struct sCIspCmdChAEBracketingParams;
struct sCIspCmdChChronelCapture;
struct sCIspCmdChZoomFactorSet;
struct sCIspCmdMultiCamZoom;
struct sCIspCmdVelmoChAFFocusNow;
struct sCIspCmdVelmoChAFWindowWeightSet;
struct sCIspRectNormalized;
}  // namespace q6isp::wire

class CDSControllerQ4 : public CDSControllerBase {
 public:
  /// A selected configuration of none.
  static constexpr uint32_t kNoSelection = 0xFFFFFFFF;

  /// The priority and the last flag are the generation's; this layer does not use them.
  CDSControllerQ4(const char* name, CObject* parent, int priority, bool sharedCached,
                  CBufferPoolDynamicManager* poolManager, size_t channelCount, bool printFlag,
                  bool restoreFlag, bool unusedFlag);
  ~CDSControllerQ4() override;

  /// The channel's second record; null for a channel past the count or before construction ends.
  sDSCChannelInfoQ4* ChannelInfoQ4Get(size_t channel) {
    return channelsQ4_ != nullptr && channel < ChannelCountGet() ? &channelsQ4_[channel] : nullptr;
  }

  // ---- Lifecycle (lifecycle.cpp, channel_start_stop.cpp) ----
  int Reset() override;
  int Resume() override;
  int Start() override;
  int Stop() override;
  int ChannelSetup(unsigned long channel) override;
  int ChannelTearDown(unsigned long channel) override;
  int ChannelStart(unsigned long channel) override;
  int ChannelStop(unsigned long channel, bool standby) override;
  int ChannelReset(unsigned long channel, int pipe) override;
  int ChannelConfigurationApply(sDSCChannelInfo* info) override;
  void ContextSwitchNotificaiton(unsigned long channel,
                                 const sContextSwitchParams* parameters) override;

  // ---- Pipeline configuration (flow_config.cpp, output_config.cpp, raw_reprocess.cpp,
  // temporal_filter.cpp) ----
  int FlowConfigurationApply(sDSCChannelInfo* info) override;
  int StaticDPCSetup(sDSCChannelInfo* info) override;
  int CropRegionSet(sDSCChannelInfo* info) override;
  int OutputConfigSet(sDSCChannelInfo* info) override;
  int OutputCropSet(sDSCChannelInfo* info) override;
  int OutputCropSet(sDSCChannelInfo* info, eBackEndOutput output) override;
  int OutputColorRangeConfig(sDSCChannelInfo* info, uint32_t mode, eBackEndOutput output) override;
  int RawReprocessEnable(unsigned long channel, bool enable) override;
  int RawReprocessConfigurationApply(sDSCChannelInfo* info) override;
  int RawReprocessConfigurationUpdate(sDSCChannelInfo* info, q6isp::wire::sCIspMetaDataShared* meta,
                                      bool force) override;
  int RestoreSettingsFromSetfile(unsigned long channel) override;
  int DetermineFlowType(sDSCChannelInfo* info) override;
  void DMAInfo() const override;
  virtual int ProcWindowRegionSet(unsigned long channel, int flag);
  virtual int UpdateLTMParam(unsigned long channel, const q6isp::wire::sBTRect& rectangle);
  virtual int ProcessingPipeInit(unsigned long channel, int configuration);
  virtual uint32_t GetCTFDataBitDepth(uint32_t pixelFormat);
  virtual int SecondaryStatPipeSetup(sDSCChannelInfo* info);
  virtual int FEStatPipeInit(unsigned long channel, int pipe, CFEStat* statistics);
  int TemporalFilterStart(unsigned long channel, uint32_t width, uint32_t height, bool allocate);
  int TemporalFilterStop(unsigned long channel, uint32_t width, uint32_t height);
  int TemporalFilterMotionHistoryStart(unsigned long channel, uint32_t width, uint32_t height);
  int TemporalFilterMotionHistoryStop(unsigned long channel, uint32_t width, uint32_t height);
  int ContextSwitchNotificaitonProcess(unsigned long channel,
                                       const sContextSwitchParams* parameters);

  // ---- Default configuration (default_config.cpp) ----
  int DefaultConfigurationSetup(unsigned long channel) override;

  // ---- Geometry: zoom, multi-camera zoom, crops, sessions and properties, focus windows and
  // brackets, statistics windows (zoom.cpp, zoom_commands.cpp, crops.cpp, sessions.cpp,
  // focus_windows.cpp, stat_windows.cpp; their arithmetic in zoom_mapping.cpp, zoom_update.cpp,
  // fscl_sizing.cpp, stat_rects.cpp) ----
  // Zoom (zoom.cpp).
  void Set1xZoomFactor(unsigned long channel) override;
  void MapZoomFactor(unsigned long channel, uint16_t zoom, bool recomputeSensorCrop,
                     const q6isp::sCropOption& cropOption, uint32_t sensorW, uint32_t sensorH,
                     q6isp::sZoomMapping* out);
  /// Clamps `zoom` in place.
  void MapPerOutputZoomFactor(unsigned long channel, uint16_t zoom[3], bool recomputeSensorCrop,
                              const q6isp::sCropOption& cropOption, uint32_t sensorW,
                              uint32_t sensorH, q6isp::sZoomMapping* out);
  void ComputeBESZoomParam(unsigned long channel, uint16_t besZoomH[2], uint16_t besZoomV[2],
                           q6isp::sZoomMapping* out);
  void ApplyZoomFactor(unsigned long channel, uint16_t* zoom, bool configApply,
                       bool recomputeSensorCrop, const uint16_t achievedZoom[2], bool perOutput);
  // Zoom commands (zoom_commands.cpp).
  void ProcessZoomCommand(const q6isp::wire::sCIspCmdChZoomFactorSet& command,
                          bool recomputeSensorCrop);
  /// -1, with nothing changed, beyond six entries, four members a group or the channels.
  int ProcessMulitCamZoomCommand(q6isp::wire::sCIspCmdMultiCamZoom* command,
                                 bool* recomputeSensorCrop) override;
  void ProcessSyncGroupZoomCommand(q6isp::sSyncGroupZoomFactor& group);
  void ApplySynchronziedZoomFactor(const q6isp::sSyncGroupZoomFactor& group,
                                   const uint16_t achievedZoom[2]);
  // Crops (crops.cpp).
  int ProcessFESSizeCommand(unsigned long channel, uint32_t width, uint32_t height);
  int ProcessFESCropCommand(unsigned long channel, const q6isp::wire::sBTRect& crop);
  /// Outputs 0 and 1; -1 for another.
  int ProcessBESCropCommand(unsigned long channel, const q6isp::wire::sBTRect& crop,
                            uint32_t output);
  int ProcessYCCCropCommand(unsigned long channel, const q6isp::wire::sBTRect& crop);
  int OptimizeFESSize(unsigned long channel);
  void ComputeSinglePipelineMaxFESOutputSize(unsigned long channel);
  void ApplyFESAdjustment(unsigned long channel) override;
  void FEStatSWReset(unsigned long channel) override;
  void ImageFlowReset(unsigned long channel) override;
  // Sessions and properties (sessions.cpp).
  int EnableMultiCamSession(bool enable,
                            q6isp::wire::sCIspCmdMultiCamSessionCreate* session) override;
  int ProcessMultiCamSessionStatusCommand(sCIspCmdMultiCamSessionStatus* status) override;
  int PropertyWrite(unsigned long channel, uint32_t property, uint32_t value) override;
  int PropertyRead(unsigned long channel, uint32_t property, uint32_t* value) override;
  // Focus windows and brackets (focus_windows.cpp).
  void DrawAFWindows(sDSCChannelInfo& info, sDSCChannelInfoQ4& q4, uint32_t colour,
                     bool fromStatistics);
  int ProcessAFWindowWeightSet(sDSCChannelInfo& info, sDSCChannelInfoQ4& q4,
                               const q6isp::wire::sCIspCmdVelmoChAFWindowWeightSet& command);
  /// 1 without a focus filter.
  int ProcessFocusNow(sDSCChannelInfo& info, sDSCChannelInfoQ4& q4,
                      q6isp::wire::sCIspCmdVelmoChAFFocusNow& command);
  int BracketingCaptureFocusHelper(uint16_t count,
                                   const q6isp::wire::sCIspBracketFocusWindow* windows,
                                   sDSCChannelInfo& info, sDSCChannelInfoQ4& q4, bool synchronised);
  /// `statusOut` 1 when refused (not streaming, no frames); -1 beyond 12 frames.
  int BracketingDualRGBParamSet(const q6isp::wire::sCIspCmdChAEBracketingParams& command,
                                sDSCChannelInfo& info, sDSCChannelInfoQ4& q4,
                                const q6isp::wire::sCIspControllerCmdHdrCh& header,
                                uint32_t* statusOut);
  int BracketingDualRGBIRParamSet(const q6isp::wire::sCIspCmdChAEBracketingParams& command,
                                  sDSCChannelInfo& info, sDSCChannelInfoQ4& q4,
                                  const q6isp::wire::sCIspControllerCmdHdrCh& header,
                                  uint32_t* statusOut);
  /// -1 beyond eight frames.
  int ChronelCapture(sDSCChannelInfo& info, const q6isp::wire::sCIspControllerCmdHdrCh& header,
                     const q6isp::wire::sCIspCmdChChronelCapture& command);
  void ReleaseGeneralProcessBuffers(sDSCChannelInfo& info);
  // Statistics windows (stat_windows.cpp).
  int StatWindowsSet(unsigned long channel, CFEStat* stat);
  // FEStatPipeInit (above, with the pipeline's configuration) is in stat_windows.cpp.
  virtual int SecondaryStatPipeConfig(sDSCChannelInfo* info);
  void LocalHistogramWindowSet(unsigned long channel, CFEStat* stat);
  int UpdateSetFileParams(unsigned long channel);
  /// V: the crop the statistics follow, in statistics pixels.
  q6isp::wire::sBTRect StatViewGet(const sDSCChannelInfo& info, const sDSCChannelInfoQ4& q4) const;
  void StatWindowMap(const sDSCChannelInfo& info, const sDSCChannelInfoQ4& q4,
                     const q6isp::wire::sCIspRectNormalized& in, q6isp::wire::sBTRect* out) const;
  void MapNormalizedRawRect2Stat(const sDSCChannelInfo& info,
                                 const q6isp::wire::sCIspRectNormalized& in,
                                 q6isp::wire::sBTRect* out) const;
  void StatWindow2User(const sDSCChannelInfo& info, const sDSCChannelInfoQ4& q4,
                       const q6isp::wire::sBTRect& in, q6isp::wire::sCIspRectNormalized* out) const;
  void MapRefCamNormalizedRect2TargetCam(unsigned long channel,
                                         const q6isp::wire::sCIspRectNormalized& in,
                                         q6isp::wire::sCIspRectNormalized* out);
  /// The rear pair's other camera: 1 for channel 0, else 0.
  static unsigned long PartnerOf(unsigned long channel);

 private:
  // What the geometry's operations share.
  q6isp::SensorCropLimit SensorCropLimitFor(const sDSCChannelInfo& info, uint16_t zoom) const;
  template <typename Map>
  void WithZoomInputs(unsigned long channel, Map&& map);
  static void ZoomCropsStore(sDSCChannelInfo& info, const q6isp::sZoomMapping& mapping);
  static void ZoomUpdateFill(const sDSCChannelInfo& info, const q6isp::sZoomMapping& mapping,
                             uint16_t zoom2, uint8_t applySensorCrop, q6isp::sZoomParam* record);
  /// The face-detection crop and scale parameters of a zoom update.
  void ZoomFaceDetectionFill(sDSCChannelInfo& info, q6isp::sZoomParam& record);
  static uint8_t SensorCropApplyFlag(const q6isp::sCropOption& option, bool kept);
  /// The statistics zoom; `firstStage` is a cascaded back end's first stage, or null.
  void StatZoomApply(unsigned long channel, const q6isp::wire::sRectSize* firstStage);
  void ZoomWindowsInform(unsigned long channel, const q6isp::sZoomMapping& mapping,
                         uint32_t cropMask);
  void RearPairAchievedZoom(unsigned long leading, unsigned long commanded, uint16_t zoom,
                            bool recomputeSensorCrop, uint32_t ratio, bool tele,
                            uint16_t achieved[2]);
  static q6isp::sSyncGroupZoomFactor& ZoomGroupOf(q6isp::sSyncGroupZoomFactor groups[3],
                                                  uint16_t channel, bool classicLine);
  void SessionTablePush(uint32_t channel);
  int SessionsCreate(const q6isp::wire::sCIspCmdMultiCamSessionCreate& command);
  int SessionsEnd();
  void ChronelSyncInfoPrint();
  int BlackLevelSet(unsigned long channel, uint32_t value);
  int SensorCropRequestSet(unsigned long channel, uint32_t value);
  int FloatingWindowSet(const sDSCChannelInfo& info, uint16_t mask);
  CAFVelmo* FocusFilterOf(unsigned long channel) const;
  int BracketingParamSet(const q6isp::wire::sCIspCmdChAEBracketingParams& command,
                         sDSCChannelInfo& info, sDSCChannelInfoQ4& q4,
                         const q6isp::wire::sCIspControllerCmdHdrCh& header, uint32_t* statusOut,
                         bool infrared);
  void BlackLevelsConfigure(const sDSCChannelInfo& info, CFEStat& stat);
  static sCFEStatsOutConfig OutputStatsConfigFor(uint32_t frameRate);
  void ThumbnailsSet(unsigned long channel, const sDSCChannelInfo& info, CFEStat& stat);
  static void TilesSet(const sDSCChannelInfoQ4& q4, const q6isp::wire::sBTRect& v, CFEStat& stat);
  void ViewWindowsSet(const sDSCChannelInfo& info, const sDSCChannelInfoQ4& q4,
                      const q6isp::wire::sBTRect& v, CFEStat& stat);
  void HostWindowsSet(const sDSCChannelInfo& info, CFEStat& stat);

 public:
  // ---- end of the geometry ----

  // ---- Command layer (CDSControllerQ4CmdProcess.cpp and its family files) ----
  // The stream commands (stream_setup_commands.cpp, crop_zoom_commands.cpp, output_commands.cpp)
  // and the general-process commands (general_process_commands.cpp) are rows of the layer's
  // table (q4_rows.h) over these members.
  int ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length, uint32_t* replyLength,
                     uint32_t* statusDetail, bool flag) override;

  static constexpr size_t kGeneralProcessSessions = 10;
  struct GeneralProcessSession {
    uint32_t type;
    bool active;
  };
  /// Indexed by the session id that the frame-history filter assigns.
  GeneralProcessSession generalProcessSessions[kGeneralProcessSessions] = {};
  /// The last state sent by CISP_CMD_CH_VISION_RAWRESIZE_ENABLE.
  bool visionRawResizeEnable = false;
  /// What the host last asked of each channel's stream geometry and outputs.
  q6isp::sDSCStreamRequests streamRequests[kMaxChannels] = {};

  q6isp::sDSCStreamRequests& RequestsOf(const sDSCChannelInfo& info) {
    return streamRequests[info.channel < kMaxChannels ? info.channel : 0];
  }
  /// The pool of a channel's slot takes the planes; nothing for a slot without a pool.
  void ChannelPoolConfigure(sDSCChannelInfo& info, size_t slot,
                            std::span<const vrn::PlaneFormat> planes);
  /// "ControllerGenProIODescrBP": the general-process I/O descriptors; null before the back end.
  virtual CBufferPoolStatic* GenProIODescrPoolGet() { return nullptr; }
  /// An error line of the layer (debug level 10 or more), under the layer's source name.
  [[gnu::format(printf, 3, 4)]] void CommandError(int line, const char* format, ...) const;
  /// A warning line of the layer (debug level 20 or more).
  [[gnu::format(printf, 3, 4)]] void CommandWarning(int line, const char* format, ...) const;
  friend struct q6isp::controller::Q4StreamCommands;
  friend struct q6isp::controller::Q4GeneralProcessCommands;
  // The bracketing, window, projector and block families (q4_command_call.h).
  friend struct q6isp::controller::q4::Q4Call;

 protected:
  /// The host's statistics gamma table of each channel, as 0xC00B sent it.
  q6isp::wire::sCIspCmdVelmoChCSCGammaSet hostGamma_[kMaxChannels] = {};
  /// The finger-occlusion filter, which the block commands reach; the generation copies it from
  /// the graph, null until then.
  FOD* fod_ = nullptr;

 public:
  // ---- end of the command layer ----

  /// The dual-stream machine's table (dsc_table.h over this class).
  static const sCFSMElem* const fsmDSC;

 protected:
  /// The generation's construction: zeroed records for every channel, and the channel records'
  /// tables and start values.
  void ChannelRecordsQ4Create();
  /// Builds the dual-stream machine over `fsmDSC`; the constructor of the generation calls it.
  void DualStreamMachineCreate();
  fsm::Machine* DualStreamMachine() const { return dscMachine_; }

  // What the generation's construction and back end make and copy; null until then.
  CImageFlowQ8* flowQ8_ = nullptr;
  CSystemConfiguratorQ8* configurator_ = nullptr;
  CAlgoControlBayerProc* bayerProc_ = nullptr;
  CAlgoControlNoiClrProc* noiClrProc_ = nullptr;
  CAlgoControlBESProc* besProc_ = nullptr;

  // The dual-stream machine's context, set by ChannelStart and ChannelStop before they post.
  unsigned long lastChannel_ = 0;
  unsigned long roleChannel_[2] = {0, 1};

  /// Set when a synchronised multi-camera group streams.
  bool syncGroupActive_ = false;

  /// General-process strip requests posted so far.
  uint32_t stripRequestCount = 0;

 private:
  template <typename>
  friend struct dsc::Table;

  // The dual-stream machine's actions (dsc_actions.cpp): each answers 0 for success.
  int Ch0StartEvent();
  int Ch1StartEvent();
  int Ch0StartEventDMA();
  int Ch1StartEventDMA();
  int Ch0RawStartEvent();
  int Ch1RawStartEvent();
  int Ch1StartEventInRawCh0Event();
  int Ch0StartEventInRawCh1Event();
  int Ch1StartEventDual();
  int Ch0StartEventDual();
  int Ch0StopEvent();
  int Ch1StopEvent();
  int Ch0StopEventDual();
  int Ch1StopEventDual();
  int Ch0ContextSwitchEvent();
  int Ch1ContextSwitchEvent();
  int Ch1RawStartInCh0Event();
  int Ch0RawStartInCh1Event();
  int Ch0Standby2RawEvent();
  int Ch1Standby2RawEvent();
  int Ch1RawStartInS0Event();
  int Ch0RawStartInS1Event();
  int Ch0RawStartInS0R1Event();
  int Ch1RawStartInS1R0Event();
  static void Ch0ContextSwitchRejected(void* owner, int result);
  static void Ch1ContextSwitchRejected(void* owner, int result);
  // What the actions share.
  int StartLastChannel(uint32_t mode, uint32_t resumeMode);
  void ContextSwitchRejected(unsigned long channel);
  int StopLastChannel();
  int StopLastChannelDual(unsigned long partner);
  int RawStartLastChannel();
  int StreamingModeSet(unsigned long channel, uint32_t mode);

  // The processing pipe's noise models (flow_config.cpp).
  int NoiseModelsInit(unsigned long channel);
  static uint32_t RawBitDepth(uint32_t pixelFormat);

  // The default configuration's steps (default_config.cpp).
  void StatisticsGeometryDefaults(sDSCChannelInfoQ4& q);
  void ColourStatisticsDefaults(sDSCChannelInfo& info, sDSCChannelInfoQ4& q);
  void DutyCycleDefaults();

  // Steps of a channel's set-up and configuration (lifecycle.cpp).
  void ChannelFiltersCopy(unsigned long channel);
  /// The lens-shading filter as the channel record holds it (its header is kept apart from the
  /// exposure filter's).
  static CAFilterBase* LscAsFilter(CLSC* lsc);
  static CAFilterBase* ToneAsFilter(CToneCurve* tone);
  /// Answers the old priority.
  static int LscPriorityAdjust(CAFilterBase* lsc, int priority);
  void ChannelRecordQ4Init(unsigned long channel);
  void RawNoiseFilterInit(unsigned long channel);
  void ZoomRequestApply(sDSCChannelInfo& info);
  int AFFilterStart(unsigned long channel);

  // Steps of a channel's start and stop (channel_start_stop.cpp).
  void AuxiliaryPyramidRequest(sDSCChannelInfo& info);
  void ColourTileRequest(sDSCChannelInfo& info);
  void PipelineFrequencyStart(unsigned long channel, sDSCChannelInfo& info);
  void LensChannelStart(unsigned long channel);
  void ProjectorExposureStart(unsigned long channel, sDSCChannelInfo& info);
  void MasterResumeForSlave(unsigned long channel);
  int StartEventPost(unsigned long channel, const sDSCChannelInfo& info, int captureInit);
  void LensChannelStop(unsigned long channel);
  int StopEventPost(unsigned long channel, bool standby);
  void ActiveChannelRelease(unsigned long channel);

  sDSCChannelInfoQ4* channelsQ4_ = nullptr;
  sDSCChannelTablesQ8* tables_ = nullptr;
  fsm::Machine* dscMachine_ = nullptr;
};
