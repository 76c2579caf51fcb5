// Bodies that answer success while their own files are written; each goes when its file lands.
#include "q6isp/controller/target/Q4/CDSControllerQ4.h"

// The pipeline configuration.
int CDSControllerQ4::FlowConfigurationApply(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::StaticDPCSetup(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::CropRegionSet(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::OutputConfigSet(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::OutputCropSet(sDSCChannelInfo*) { return 0; }
int CDSControllerQ4::OutputCropSet(sDSCChannelInfo*, eBackEndOutput) { return 0; }
int CDSControllerQ4::OutputColorRangeConfig(sDSCChannelInfo*, uint32_t, eBackEndOutput) {
  return 0;
}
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
int CDSControllerQ4::DefaultConfigurationSetup(unsigned long) { return 0; }

// The generation's configuration.
#include "q6isp/controller/target/Q8/CDSControllerQ8.h"

int CDSControllerQ8::UpdateLTMParam(unsigned long, const q6isp::wire::sBTRect&) { return 0; }
int CDSControllerQ8::ProcWindowRegionSet(unsigned long, int) { return 0; }
