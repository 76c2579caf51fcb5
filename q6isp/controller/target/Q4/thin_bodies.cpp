// Bodies that answer success while their own files are written; each goes when its file lands.
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"

// The pipeline configuration.
int CDSControllerQ4::Reset() { return 0; }
int CDSControllerQ4::Resume() { return 0; }
int CDSControllerQ4::Start() { return 0; }
int CDSControllerQ4::Stop() { return 0; }
int CDSControllerQ4::ChannelSetup(unsigned long) { return 0; }
int CDSControllerQ4::ChannelTearDown(unsigned long) { return 0; }
int CDSControllerQ4::ChannelStart(unsigned long) { return 0; }
int CDSControllerQ4::ChannelStop(unsigned long, bool) { return 0; }
int CDSControllerQ4::ChannelReset(unsigned long, int) { return 0; }
int CDSControllerQ4::ChannelConfigurationApply(sDSCChannelInfo*) { return 0; }
void CDSControllerQ4::ContextSwitchNotificaiton(unsigned long, const sContextSwitchParams*) {}
int CDSControllerQ4::FlowConfigurationApply(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::StaticDPCSetup(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::CropRegionSet(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::OutputConfigSet(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::OutputCropSet(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::OutputCropSet(sDSCChannelInfo*, eBackEndOutput) { return 0; }
int CDSControllerQ4::RawReprocessEnable(unsigned long, bool) { return 0; }
int CDSControllerQ4::RawReprocessConfigurationApply(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::RawReprocessConfigurationUpdate(sDSCChannelInfo*,
                                                     q6isp::wire::sCIspMetaDataShared*, bool) {
  return 0;
}
int CDSControllerQ4::RestoreSettingsFromSetfile(unsigned long) { return 0; }
int CDSControllerQ4::DetermineFlowType(sDSCChannelInfo*) { return 0; }
void CDSControllerQ4::DMAInfo() const {}
int CDSControllerQ4::ProcWindowRegionSet(unsigned long, int) { return 0; }
int CDSControllerQ4::UpdateLTMParam(unsigned long, const q6isp::wire::sBTRect&) { return 0; }
int CDSControllerQ4::ProcessingPipeInit(unsigned long, int) { return 0; }
uint32_t CDSControllerQ4::GetCTFDataBitDepth(uint32_t) { return 16; }
int CDSControllerQ4::SecondaryStatPipeSetup(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::FEStatPipeInit(unsigned long, int, CFEStat*) { return 0; }
int CDSControllerQ4::DefaultConfigurationSetup(unsigned long) { return 0; }

// The geometry.
void CDSControllerQ4::Set1xZoomFactor(unsigned long) {}
int CDSControllerQ4::PropertyWrite(unsigned long, uint32_t, uint32_t) { return 0; }
int CDSControllerQ4::PropertyRead(unsigned long, uint32_t, uint32_t*) { return 0; }
int CDSControllerQ4::EnableMultiCamSession(bool, q6isp::wire::sCIspCmdMultiCamSessionCreate*) {
  return 0;
}
void CDSControllerQ4::ApplyFESAdjustment(unsigned long) {}
int CDSControllerQ4::ProcessMulitCamZoomCommand(q6isp::wire::sCIspCmdMultiCamZoom*, bool*) {
  return 0;
}
int CDSControllerQ4::ProcessMultiCamSessionStatusCommand(sCIspCmdMultiCamSessionStatus*) {
  return 0;
}
void CDSControllerQ4::FEStatSWReset(unsigned long) {}
void CDSControllerQ4::ImageFlowReset() {}
int CDSControllerQ4::SecondaryStatPipeConfig(sDSCChannelInfo*) { return 0; }

// The command layer.
int CDSControllerQ4::ChannelCommand(q6isp::wire::uCIspCmd*, uint32_t, uint32_t*, uint32_t*, bool) {
  return -1;
}
