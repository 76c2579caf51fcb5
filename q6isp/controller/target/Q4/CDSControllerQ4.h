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

#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/controller/target/Q4/dsc_machine.h"
#include "q6isp/controller/target/Q4/sDSCChannelInfoQ4.h"
#include "vrn/core/CFSM.h"

class CAlgoControlBayerProc;
class CAlgoControlBESProc;
class CAlgoControlNoiClrProc;
class CAFilterBase;
class CFEStat;
class CLSC;
class CToneCurve;
class CImageFlowQ8;
class CSystemConfiguratorQ8;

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
  // brackets, statistics windows (zoom*.cpp, crop*.cpp, session*.cpp, focus_windows.cpp,
  // stat_windows.cpp) ----
  // (helpers and overrides of the geometry go here)
  void Set1xZoomFactor(unsigned long channel) override;
  int PropertyWrite(unsigned long channel, uint32_t property, uint32_t value) override;
  int PropertyRead(unsigned long channel, uint32_t property, uint32_t* value) override;
  int EnableMultiCamSession(bool enable,
                            q6isp::wire::sCIspCmdMultiCamSessionCreate* session) override;
  void ApplyFESAdjustment(unsigned long channel) override;
  int ProcessMulitCamZoomCommand(q6isp::wire::sCIspCmdMultiCamZoom* command,
                                 bool* handled) override;
  int ProcessMultiCamSessionStatusCommand(sCIspCmdMultiCamSessionStatus* status) override;
  void FEStatSWReset(unsigned long channel) override;
  void ImageFlowReset() override;
  virtual int SecondaryStatPipeConfig(sDSCChannelInfo* info);
  int ApplyZoomFactor(unsigned long channel, uint16_t* zoom, bool configApply,
                      bool recomputeSensorCrop, const uint16_t achievedZoom[2], bool perOutput);
  int UpdateSetFileParams(unsigned long channel);
  int StatWindowsSet(unsigned long channel, CFEStat* stat);
  // ---- end of the geometry ----

  // ---- Command layer (CDSControllerQ4CmdProcess.cpp and its family files) ----
  // (the layer's members and family handlers go here)
  int ChannelCommand(q6isp::wire::uCIspCmd* command, uint32_t length, uint32_t* replyLength,
                     uint32_t* statusDetail, bool flag) override;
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
