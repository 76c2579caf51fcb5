// Base operations whose bodies follow in their own files; until then each does nothing.
#include "q6isp/controller/CDSControllerBase.h"

int CDSControllerBase::ChannelConfigurationApply(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::RawReprocessConfigurationApply(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::AFOneShot(unsigned long) { return 0; }
int CDSControllerBase::AFEnable(unsigned long, bool) { return 0; }
int CDSControllerBase::AEEnable(unsigned long, bool) { return 0; }
int CDSControllerBase::AWBEnable(unsigned long, bool) { return 0; }
int CDSControllerBase::ToneCurveEnable(unsigned long, bool) { return 0; }
int CDSControllerBase::LTMRGBToneCurveEnable(unsigned long, bool) { return 0; }
int CDSControllerBase::AFPeakTrackingEnable(unsigned long, bool) { return 0; }
int CDSControllerBase::AFPeakTrackingStart(unsigned long) { return 0; }
int CDSControllerBase::AFFocusModeSet(unsigned long, uint32_t) { return 0; }
int CDSControllerBase::AFFocusModeGet(unsigned long, uint32_t*) { return 0; }
int CDSControllerBase::AFMatrixModeConfigSet(unsigned long, const void*) { return 0; }
int CDSControllerBase::AFMatrixModeConfigGet(unsigned long, void*) { return 0; }
int CDSControllerBase::AFMatrixModeDebugGet(unsigned long, void*) { return 0; }
int CDSControllerBase::AFOverrideFocusPos(unsigned long, uint32_t) { return 0; }
int CDSControllerBase::ImageCaptureInit(unsigned long, int) { return 0; }
int CDSControllerBase::DefaultSetupAE(unsigned long) { return 0; }
int CDSControllerBase::DefaultSetupAF(unsigned long) { return 0; }
int CDSControllerBase::DefaultSetupAWB(unsigned long) { return 0; }
int CDSControllerBase::DefaultSetupLSC(unsigned long) { return 0; }
int CDSControllerBase::DefaultSetupToneCurve(unsigned long) { return 0; }
int CDSControllerBase::ConfigABSColorCal(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::ConfigDualColorReCalData(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::GetIdealColorCalData(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::GetAbsColorCalBias(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::BufferPoolInfoGet(sDSCChannelInfo*,
                                         q6isp::wire::sCIspCmdChBufferPoolInfoGet*, uint32_t) {
  return 0;
}
int CDSControllerBase::CommonInitialization() { return 0; }
int CDSControllerBase::PropertyWrite(unsigned long, uint32_t, uint32_t) { return 0; }
int CDSControllerBase::PropertyRead(unsigned long, uint32_t, uint32_t*) { return 0; }
int CDSControllerBase::ChannelConfigSelect(unsigned long, int, bool, uint32_t) { return 0; }
int CDSControllerBase::InitProcWindowService(unsigned long) { return 0; }
int CDSControllerBase::Setup(uint32_t) { return 0; }
int CDSControllerBase::TearDown(uint32_t) { return 0; }
int CDSControllerBase::ChannelSensorInfoGet(unsigned long) { return 0; }
uint64_t CDSControllerBase::ChannelSensorPresenceGet(unsigned long) { return 0; }
int CDSControllerBase::ChannelHardwareSetup(unsigned long) { return 0; }
int CDSControllerBase::MasterChannelReset(unsigned long) { return 0; }
void CDSControllerBase::ChannelCommonInit(unsigned long) {}
int CDSControllerBase::ChannelSetupBase(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::ChannelTearDownBase(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::DetermineFlowType(sDSCChannelInfo*) { return 0; }
int CDSControllerBase::ChannelCommandPreprocess(unsigned long, q6isp::wire::uCIspCmd*, uint32_t,
                                                uint32_t*, uint32_t*, bool) {
  return 0;
}
int CDSControllerBase::PipelineFrequencyRequest(sDSCChannelInfo*) { return 0; }

int CDSControllerBase::SetFileLoad(sDSCChannelInfo*, const void*, uint32_t) { return 0; }
int CDSControllerBase::RawReprocessMetadataProcess(std::span<const std::byte>) { return 0; }
int CDSControllerBase::ControlLoopInit(unsigned long, int) { return 0; }
int CDSControllerBase::AEConfigure(sDSCChannelInfo*, int, const sCICConfigurationGet*) { return 0; }
int CDSControllerBase::AEMinMaxFrameRateSet(sDSCChannelInfo*, uint32_t, bool) { return 0; }
uint32_t CDSControllerBase::AEMinMaxFrameRateGet(sDSCChannelInfo*, bool) { return 0; }
uint32_t CDSControllerBase::GetAEMaxGain(sDSCChannelInfo*, uint32_t) { return 0; }
int CDSControllerBase::DeterminePreviewScaler(sDSCChannelInfo*, unsigned long) { return 0; }
