// The channel controller until the generation controllers exist: no channel has a sensor, every
// lifecycle operation succeeds with nothing to do, and every channel command fails. The top
// controller's routing, state machines and replies run over it as they will over the real one.
#pragma once

#include "q6isp/controller/CDSControllerBase.h"

class CDSControllerInterim : public CDSControllerBase {
 public:
  CDSControllerInterim(const char* name, CObject* parent, int /*priority*/, bool sharedCached,
                       CBufferPoolDynamicManager* poolManager, unsigned long channels,
                       bool printFlag, bool restoreFlag)
      : CDSControllerBase(name, parent, sharedCached, poolManager, channels, printFlag,
                          restoreFlag) {}

  /// Nothing handles a channel command yet: it fails.
  int ChannelCommand(q6isp::wire::uCIspCmd*, uint32_t, uint32_t*, uint32_t*, bool) override {
    return -1;
  }

  int OutputCropSet(sDSCChannelInfo*) override { return 0; }
  int OutputCropSet(sDSCChannelInfo*, eBackEndOutput) override { return 0; }
  int OutputConfigSet(sDSCChannelInfo*) override { return 0; }
  int ChannelConfigurationApply(sDSCChannelInfo*) override { return 0; }
  int RawReprocessConfigurationApply(sDSCChannelInfo*) override { return 0; }
  int RawReprocessConfigurationUpdate(sDSCChannelInfo*, q6isp::wire::sCIspMetaDataShared*,
                                      bool) override {
    return 0;
  }
  int OutputColorRangeConfig(sDSCChannelInfo*, uint32_t, eBackEndOutput) override { return 0; }
  int DetermineFlowType(sDSCChannelInfo*) override { return 0; }
  int AFOneShot(unsigned long) override { return 0; }
  int AFEnable(unsigned long, bool) override { return 0; }
  int AEEnable(unsigned long, bool) override { return 0; }
  int AWBEnable(unsigned long, bool) override { return 0; }
  int ToneCurveEnable(unsigned long, bool) override { return 0; }
  int LTMRGBToneCurveEnable(unsigned long, bool) override { return 0; }
  int AFPeakTrackingEnable(unsigned long, bool) override { return 0; }
  int AFPeakTrackingStart(unsigned long, uint32_t, uint32_t) override { return 0; }
  int AFFocusModeSet(unsigned long, uint32_t) override { return 0; }
  int AFFocusModeGet(unsigned long, uint32_t*) override { return 0; }
  int AFMatrixModeConfigSet(unsigned long, const void*) override { return 0; }
  int AFMatrixModeConfigGet(unsigned long, void*) override { return 0; }
  int AFMatrixModeDebugGet(unsigned long, void*) override { return 0; }
  int AFOverrideFocusPos(unsigned long, uint32_t) override { return 0; }
  int RawReprocessEnable(unsigned long, bool) override { return 0; }
  int ImageCaptureInit(unsigned long, int) override { return 0; }
  uint32_t GetNumberOfChannelsInSync(unsigned long) override { return 0; }
  int DefaultSetupAE(unsigned long) override { return 0; }
  int DefaultSetupAF(unsigned long) override { return 0; }
  int DefaultSetupAWB(unsigned long) override { return 0; }
  int DefaultSetupLSC(unsigned long) override { return 0; }
  int DefaultSetupToneCurve(unsigned long) override { return 0; }
  int ConfigABSColorCal(sDSCChannelInfo*) override { return 0; }
  int ConfigDualColorReCalData(sDSCChannelInfo*) override { return 0; }
  int GetIdealColorCalData(sDSCChannelInfo*) override { return 0; }
  int GetAbsColorCalBias(sDSCChannelInfo*) override { return 0; }
  int CropRegionSet(sDSCChannelInfo*) override { return 0; }
  int StaticDPCSetup(sDSCChannelInfo*) override { return 0; }
  int DefaultConfigurationSetup(unsigned long) override { return 0; }
  int RestoreSettingsFromSetfile(unsigned long) override { return 0; }
  int FlowConfigurationApply(sDSCChannelInfo*) override { return 0; }
  int PipelineFrequencyRequest(sDSCChannelInfo*) override { return 0; }
  int SlaveCameraFrameSkippingControl(sDSCChannelInfo*) override { return 0; }
  int ChannelCommandPreprocess(unsigned long, q6isp::wire::uCIspCmd*, uint32_t, uint32_t*,
                               uint32_t*, bool) override {
    return 0;
  }
  int BufferPoolInfoGet(sDSCChannelInfo*, q6isp::wire::sCIspCmdChBufferPoolInfoGet*,
                        uint32_t) override {
    return 0;
  }
  int BufferPoolConfig(sDSCChannelInfo*, q6isp::wire::sCIspCmdChBufferPoolInfoSet*) override {
    return 0;
  }
  uint32_t LocalStreamingBufferCountGet(const sDSCChannelInfo*, bool) override { return 0; }
  int CommonInitialization() override { return 0; }
  int PropertyWrite(unsigned long, uint32_t, uint32_t) override { return 0; }
  int PropertyRead(unsigned long, uint32_t, uint32_t*) override { return 0; }
  int ChannelConfigSelect(unsigned long, int, bool, uint32_t) override { return 0; }
  int ChannelReset(unsigned long, int) override { return 0; }
  int InitProcWindowService(unsigned long) override { return 0; }
  int Reset() override { return 0; }
  int Resume() override { return 0; }
  int Start() override { return 0; }
  int Stop() override { return 0; }
  int Setup(uint32_t) override { return 0; }
  int TearDown(uint32_t) override { return 0; }
  int ChannelSensorInfoGet(unsigned long) override { return 0; }
  uint64_t ChannelSensorPresenceGet(unsigned long) override { return 0; }
  int ChannelHardwareSetup(unsigned long) override { return 0; }
  int ChannelSetup(unsigned long) override { return 0; }
  int ChannelTearDown(unsigned long) override { return 0; }
  int ChannelStart(unsigned long) override { return 0; }
  int ChannelStop(unsigned long, bool) override { return 0; }
  void DMAInfo() const override {}
  int MaxDataRateGet(uint32_t, uint32_t, uint64_t*) override { return 0; }
  void SetMultiCamBit(uint32_t, uint32_t, bool) override {}
  int EnableMultiCamSession(bool, q6isp::wire::sCIspCmdMultiCamSessionCreate*) override {
    return 0;
  }
  int MasterChannelReset(unsigned long) override { return 0; }
};
